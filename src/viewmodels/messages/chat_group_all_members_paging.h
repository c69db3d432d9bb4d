#pragma once

#include "platform/session/session_identity.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class ChatGroupRepository;
class PagedStore;
class ProviderContainer;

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
