/*
 * Supplies group member lists with pages from the chat group repository: a paged store that walks
 * the ordered members, and a coroutine that fetches one filtered page. Both turn a CursorPage into
 * a PagedPage keyed by the user id as text. The container overload only looks up the repository
 * and hands over to the other one.
 */
#include "viewmodels/messages/chat_group_all_members_paging.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/ordered_group_members.h"
#include "models/chat/chat_group_member.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/text.h"

std::shared_ptr<PagedStore> makeChatGroupAllMembersStore(std::shared_ptr<ChatGroupRepository> repository,
    qint64 chatGroupId, SessionIdentity identity, std::function<bool()> isCurrent)
{
    PagedStore::Options options;
    options.repeats = PagedStore::Repeats::LatestContent;
    options.stuckCursor = PagedStore::StuckCursor::Refused;
    // The load function shares ownership of the repository, so it stays alive for as long as the
    // store may ask for pages.
    options.load = [repository, chatGroupId, isCurrent](PageRequest request) -> QCoro::Task<PagedPage> {
        OrderedGroupMemberQuery query;
        query.cursor = request.cursor;
        auto fetching = fetchOrderedGroupMembers(repository, chatGroupId, isCurrent, query);
        const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
        co_return pagedPageOf<ChatGroupMember>(
            page, [](const ChatGroupMember &member) { return QString::number(member.userId); });
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*store, identity);
    return store;
}

std::shared_ptr<PagedStore> makeChatGroupAllMembersStore(ProviderContainer &container, qint64 chatGroupId,
    SessionIdentity identity, std::function<bool()> isCurrent)
{
    return makeChatGroupAllMembersStore(
        container.read(chatGroupRepositoryProvider), chatGroupId, std::move(identity), std::move(isCurrent));
}

QCoro::Task<PagedPage> chatGroupActiveMemberPage(ProviderContainer *providers, qint64 chatGroupId, QString keyword,
    std::function<bool(const ChatGroupMember &)> leftOut, PageRequest request)
{
    ChatGroupMemberQuery query;
    query.cursor = request.cursor;
    // An empty keyword leaves the query field unset instead of searching for an empty text.
    if (!keyword.isEmpty())
        query.keyword = keyword;
    // The container is read before the fetch suspends and not after it; the local pointer keeps
    // the repository alive meanwhile.
    const std::shared_ptr<ChatGroupRepository> repository = providers->read(chatGroupRepositoryProvider);
    auto fetching = repository->fetchMembers(chatGroupId, QStringLiteral("active"), std::move(query));
    CursorPage<ChatGroupMember> page = co_await std::move(fetching);
    // Filtering happens after the fetch, so a page may come out shorter than the server sent it,
    // or empty.
    page.items.removeIf([&leftOut](const ChatGroupMember &member) { return leftOut(member); });
    if (page.nextCursor)
        page.nextCursor = Text::trim(*page.nextCursor);
    co_return pagedPageOf<ChatGroupMember>(
        page, [](const ChatGroupMember &member) { return QString::number(member.userId); });
}
