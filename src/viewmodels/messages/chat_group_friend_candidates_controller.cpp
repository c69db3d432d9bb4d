/*
 * Turns a paged store of friends into the state the screen shows. loadFirst() replaces m_store
 * with a new store for the keyword and publishes the empty list; loadMore() goes on with the store
 * in place. Both wait in settle(), and publish() derives the whole state from m_store, on the
 * store's changed signal as well as after a settled step. The action scope is the store's address,
 * so replacing the store is what makes earlier work stale.
 */
#include "viewmodels/messages/chat_group_friend_candidates_controller.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/text.h"

namespace {

// A page of friends as the list takes it: only real users, the next cursor trimmed.
QCoro::Task<CursorPage<FriendSummary>> fetchFriendCandidates(
    std::shared_ptr<FriendRepository> repository, std::optional<QString> cursor, QString keyword)
{
    std::optional<QString> filter = keyword.isEmpty() ? std::nullopt : std::optional(keyword);
    CursorPage<FriendSummary> page = co_await repository->fetchFriends(std::move(cursor), std::move(filter));
    // Ids become the store's keys, so rows without a real one must go first. A page can therefore
    // come out shorter than 50, or even empty, and still carry a next cursor.
    page.items.removeIf([](const FriendSummary &item) { return item.userId <= 0; });
    if (page.nextCursor)
        page.nextCursor = Text::trim(*page.nextCursor);
    co_return page;
}

} // namespace

ChatGroupFriendCandidatesController::ChatGroupFriendCandidatesController(std::shared_ptr<FriendRepository> repository)
    : ScreenStateHolder(ChatGroupFriendCandidatesState {})
    , m_repository(std::move(repository))
{
    // An action belongs to the list it waited on: a newer load drops what the old one still settles.
    setActionScope(ScreenAction::scopeOf<const PagedStore *>([this] { return m_store.get(); }));
    // A constructor can't await, so the first load runs detached. The scope is set before it
    // because the load reaches settle() and its action.
    fireAndForget(refresh());
}

ChatGroupFriendCandidatesController::~ChatGroupFriendCandidatesController() = default;

void ChatGroupFriendCandidatesController::publish()
{
    // Starts from the defaults, so without a store the state stays loading with no rows.
    ChatGroupFriendCandidatesState next;
    next.keyword = m_keyword;
    if (m_store) {
        next.items = pagedItems<FriendSummary>(*m_store);
        // A failed first page counts as no longer loading; otherwise the spinner would hide the
        // error message set below.
        next.isLoading = !m_store->firstPageLoaded() && !m_store->firstPageFailed();
        next.isLoadingMore = m_store->loadingMore();
        next.nextCursor = m_store->nextCursor();
        // A next page that failed is there to be asked for again.
        next.hasMore = next.nextCursor.has_value() || (m_store->lastPageFailed() && !next.isLoadingMore);
        if (m_store->firstPageFailed())
            next.errorMessage = kLoadFailedText;
        else if (m_store->lastPageFailed() && !next.isLoadingMore)
            next.errorMessage = kMoreFailedText;
    }
    setState(std::move(next));
}

QCoro::Task<void> ChatGroupFriendCandidatesController::search(QString keyword)
{
    const QString trimmed = Text::trim(keyword);
    // With "ann" loaded, searching " ann " does nothing; while "ann" still loads, it starts over
    // with a new store.
    if (trimmed == state().keyword && !state().isLoading)
        co_return;
    co_await loadFirst(trimmed);
}

QCoro::Task<void> ChatGroupFriendCandidatesController::refresh()
{
    return loadFirst(state().keyword);
}

QCoro::Task<void> ChatGroupFriendCandidatesController::loadFirst(QString keyword)
{
    // A new list per load: the rows of before go at once, and what the old one still loads is dropped with it.
    m_keyword = keyword;
    PagedStore::Options options;
    options.pageSize = 50;
    options.repeats = PagedStore::Repeats::LatestContent;
    // The loader captures the repository and keyword by value, so later pages of a store keep the
    // keyword it was made for, whatever m_keyword holds by then.
    options.load = pagedLoader<FriendSummary>(
        [repository = m_repository, keyword](
            const PageRequest &request) { return fetchFriendCandidates(repository, request.cursor, keyword); },
        [](const FriendSummary &item) { return QString::number(item.userId); });
    m_store = std::make_unique<PagedStore>(std::move(options));
    PagedStore *store = m_store.get();
    connect(store, &PagedStore::changed, this, &ChatGroupFriendCandidatesController::publish);
    // Shows the new keyword with an empty, loading list before the request has answered.
    publish();
    co_await settle([](PagedStore &loading) { return loading.reloadFirstPageSettled(); });
}

QCoro::Task<void> ChatGroupFriendCandidatesController::loadMore()
{
    const ChatGroupFriendCandidatesState present = state();
    if (!m_store || present.isLoading || present.isLoadingMore || !present.hasMore)
        co_return;
    // A failed next page needs the retry step instead of the ordinary one; hasMore stays true
    // after such a failure so that this call gets here.
    const bool retry = m_store->lastPageFailed();
    auto step = [retry](PagedStore &paging) { return retry ? paging.retryMoreSettled() : paging.moreSettled(); };
    co_await settle(std::move(step));
}

QCoro::Task<void> ChatGroupFriendCandidatesController::settle(std::function<QCoro::Task<void>(PagedStore &store)> step)
{
    auto body = [this, step = std::move(step)](ScreenAction &action) -> QCoro::Task<void> {
        co_await action.wait(step(*m_store));
        publish();
    };
    co_await runSideAction(std::move(body));
}

const NotifierProvider<ChatGroupFriendCandidatesController> chatGroupFriendCandidatesProvider
    = NotifierProvider<ChatGroupFriendCandidatesController>::autoDispose(
        "chatGroupFriendCandidatesProvider", [](Ref &ref) {
            return std::make_shared<ChatGroupFriendCandidatesController>(ref.watch(friendRepositoryProvider));
        });
