#include "viewmodels/messages/chat_group_all_members_paging.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/ordered_group_members.h"
#include "models/chat/chat_group_member.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"

#include <QSet>

#include <stdexcept>

std::shared_ptr<PagedStore> makeChatGroupAllMembersStore(std::shared_ptr<ChatGroupRepository> repository,
    qint64 chatGroupId, SessionIdentity identity, std::function<bool()> isCurrent)
{
    auto seen = std::make_shared<QSet<QString>>();
    PagedStore::Options options;
    options.repeats = PagedStore::Repeats::LatestContent;
    options.load = [repository, chatGroupId, isCurrent, seen](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!request.cursor)
            seen->clear();
        OrderedGroupMemberQuery query;
        query.cursor = request.cursor;
        auto fetching = fetchOrderedGroupMembers(repository, chatGroupId, isCurrent, query);
        const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
        co_return pagedPageOf<ChatGroupMember>(
            page, [](const ChatGroupMember &member) { return QString::number(member.userId); });
    };
    options.checkPage = [seen](const PageRequest &request, const PagedPage &page) {
        if (request.cursor)
            seen->insert(*request.cursor);
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        if (page.nextCursor && (next.isEmpty() || seen->contains(next)))
            throw std::logic_error("Invalid member cursor");
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    store->setSessionIdentity(identity);
    return store;
}
