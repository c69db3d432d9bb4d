#pragma once

#include "platform/session/session_identity.h"
#include "stores/paging/paged_page.h"

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include <functional>
#include <memory>

class ChatGroupRepository;
class PagedStore;
class ProviderContainer;
struct ChatGroupMember;

// The rows of the all-members sheet of one group: its active members page by page, the owners first, then the
// admins, then everyone else (each row a ChatGroupMember keyed by user id; a member met again on a later page
// shows the latest record). A page that says there is more under a cursor the list already used is refused
// (PagedStore::StuckCursor::Refused), so the paging stops until retried instead of looping. isCurrent says whether the
// sheet still wants its reads (its session unchanged); the store is bound to identity.
[[nodiscard]] std::shared_ptr<PagedStore> makeChatGroupAllMembersStore(std::shared_ptr<ChatGroupRepository> repository,
    qint64 chatGroupId, SessionIdentity identity, std::function<bool()> isCurrent);
// The same over the container's group repository.
[[nodiscard]] std::shared_ptr<PagedStore> makeChatGroupAllMembersStore(ProviderContainer &container,
    qint64 chatGroupId, SessionIdentity identity, std::function<bool()> isCurrent);

// One page of the group's active members for the keyword (all when empty), those leftOut names taken out, keyed by
// user id; a page of nothing but them still hands on its cursor, so the list reads on. Everything it needs is a
// parameter: the frame outlives no capture.
[[nodiscard]] QCoro::Task<PagedPage> chatGroupActiveMemberPage(ProviderContainer *providers, qint64 chatGroupId,
    QString keyword, std::function<bool(const ChatGroupMember &)> leftOut, PageRequest request);
