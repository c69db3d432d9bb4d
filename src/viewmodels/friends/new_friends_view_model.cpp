/*
 * Runs the received and sent friend-request lists and the accept, reject and withdraw actions on
 * their rows. Each tab has a paged store whose loader reads the request providers, and a
 * subscription that reloads the store when its first-page provider is rebuilt from elsewhere; a
 * shared feed record keeps these two from triggering each other. Both decisions and withdrawals go
 * through settle(), which marks the row busy, calls the repository and then invalidates the
 * affected providers. That invalidation, by way of the subscription, is what brings the changed
 * list to the screen.
 */
#include "viewmodels/friends/new_friends_view_model.h"

#include "api/client/api_exception.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/sets.h"
#include "utils/text.h"
#include "viewmodels/friends/friend_request_providers.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QPointer>
#include <QUuid>

#include <chrono>

namespace {

using RequestPage = CursorPage<FriendRequestSummary>;
using RequestsProvider = AsyncProvider<RequestPage>;

constexpr std::chrono::milliseconds kRequestActionInterval { 500 };

QString requestKey(const FriendRequestSummary &request)
{
    // The id alone identifies a row and is also the tail of the action keys: request 42 gives
    // "42", and deciding on it "_decide:42".
    return QString::number(request.id);
}

// Whether the first-page provider's current build was already shown: a later load of the first page (a retry, a
// pull to refresh) asks the provider for a new build instead of reading the old answer again.
struct FirstPageFeed final {
    const RequestsProvider *provider = nullptr;
    bool fresh = true;
    // Up while the store's own loader rebuilds the provider, so followFirstPage() does not answer
    // that rebuild with another reload.
    bool rebuilding = false;
};

PagedPage requestPageOf(const RequestPage &page)
{
    PagedPage erased;
    for (const FriendRequestSummary &request : page.items)
        erased.items.append(PagedItem { requestKey(request), QVariant::fromValue(request) });
    // An empty cursor is dropped as well: the loader takes an empty cursor for the first page and
    // would load that again instead of ending the list.
    if (page.hasMore && page.nextCursor && !page.nextCursor->isEmpty())
        erased.nextCursor = page.nextCursor;
    return erased;
}

std::shared_ptr<PagedStore> requestStore(
    ProviderContainer &container, const std::shared_ptr<FirstPageFeed> &feed, const QString &direction)
{
    PagedStore::Options options;
    options.pageSize = 50;
    ProviderContainer *providers = &container;
    options.load = [providers, feed, direction](PageRequest request) -> QCoro::Task<PagedPage> {
        // The captures belong to the lambda object, not to the coroutine frame, so they are copied
        // into locals that stay valid across the awaits.
        const auto container = providers;
        const auto first = feed;
        const QString tab = direction;
        if (request.cursor && !request.cursor->isEmpty()) {
            auto reading = container->future(friendRequestPageProvider(FriendRequestPageKey { *request.cursor, tab }));
            const RequestPage page = co_await std::move(reading);
            co_return requestPageOf(page);
        }
        // The first load finds fresh set and reads the build as it is; the next one finds it
        // cleared and invalidates first, unless followFirstPage() has set it again.
        if (!first->fresh) {
            first->rebuilding = true;
            container->invalidate(*first->provider);
        }
        first->fresh = false;
        auto reading = container->future(*first->provider);
        // Lowered before the wait, so a rebuild caused by somebody else during the fetch is still
        // noticed.
        first->rebuilding = false;
        const RequestPage page = co_await std::move(reading);
        co_return requestPageOf(page);
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*store, container.read(sessionIdentityProvider));
    return store;
}

// Reloads the tab whenever its first-page provider is built anew by somebody else (a decision here, a relationship
// change elsewhere, an account change).
ProviderSubscription followFirstPage(ProviderContainer &container, const std::shared_ptr<FirstPageFeed> &feed,
    const std::weak_ptr<PagedStore> &store)
{
    return container.listen(*feed->provider,
        [feed, store](const std::optional<AsyncValue<RequestPage>> &previous, const AsyncValue<RequestPage> &next) {
            // A rebuild is a step from a settled state to loading. The first report, which has no
            // previous state, and loading followed by loading do not count.
            const bool rebuilt = next.isLoading() && previous && !previous->isLoading();
            if (!rebuilt || feed->rebuilding)
                return;
            // Set before the reload, so the loader reads the build that has just begun instead of
            // invalidating it once more.
            feed->fresh = true;
            if (const std::shared_ptr<PagedStore> shown = store.lock())
                shown->reloadFirstPage();
        });
}

} // namespace

NewFriendsViewModel::NewFriendsViewModel(ProviderContainer &container, bool outgoingFirst)
    : ScreenStateHolder(NewFriendsState { outgoingFirst ? kOutgoingTab : kIncomingTab, {}, {}, 0 },
        [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
    , m_writes(CancelToken::create())
{
    // Each feed is shared by its tab's loader and subscription, which must see the same flags; the
    // two tabs do not share one.
    auto incomingFeed = std::make_shared<FirstPageFeed>(FirstPageFeed { &incomingFriendRequestsProvider });
    auto outgoingFeed = std::make_shared<FirstPageFeed>(FirstPageFeed { &outgoingFriendRequestsProvider });
    m_incoming = requestStore(container, incomingFeed, QStringLiteral("incoming"));
    m_outgoing = requestStore(container, outgoingFeed, QStringLiteral("outgoing"));
    // Follows the stores made above, so they must exist first. Both tabs are followed, whichever
    // is selected.
    m_incomingFirst = followFirstPage(container, incomingFeed, m_incoming);
    m_outgoingFirst = followFirstPage(container, outgoingFeed, m_outgoing);
}

NewFriendsViewModel::~NewFriendsViewModel()
{
    // The repository writes in settle() all carry this token, so closing the page cancels those
    // still on their way.
    m_writes->cancel(QStringLiteral("page disposed"));
}

const std::shared_ptr<PagedStore> &NewFriendsViewModel::storeOf(int tab) const
{
    return tab == kOutgoingTab ? m_outgoing : m_incoming;
}

void NewFriendsViewModel::selectTab(int tab)
{
    // An unknown tab is ignored here, because storeOf() would quietly treat it as the incoming
    // one.
    if (tab != kIncomingTab && tab != kOutgoingTab)
        return;
    NewFriendsState next = state();
    next.tab = tab;
    setState(std::move(next));
}

QCoro::Task<void> NewFriendsViewModel::refreshSelected()
{
    // The local copy keeps the store alive during the wait, and a tab change meanwhile does not
    // redirect the refresh.
    const std::shared_ptr<PagedStore> store = storeOf(state().tab);
    co_await store->refresh();
}

QCoro::Task<bool> NewFriendsViewModel::decide(FriendRequestSummary request, QString decision)
{
    // Built before the request is moved from, as the order in which call arguments are evaluated
    // is not fixed. Accept and reject share this key, so they count as the same action on a
    // request.
    QString key = QStringLiteral("_decide:") + requestKey(request);
    return settle(std::move(request), std::move(key), std::move(decision));
}

QCoro::Task<bool> NewFriendsViewModel::cancel(FriendRequestSummary request)
{
    QString key = QStringLiteral("_cancel:") + requestKey(request);
    // The empty decision is what tells settle() to withdraw.
    return settle(std::move(request), std::move(key), QString());
}

// Accept, reject (a decision) or withdraw (none): one run per request at a time; the row shows its spinner while
// the call is on its way, and its buttons again afterwards whatever the outcome.
QCoro::Task<bool> NewFriendsViewModel::settle(FriendRequestSummary request, QString key, QString decision)
{
    if (!request.isPending() || state().busy.contains(request.id))
        co_return false;
    // The action writes to this through a reference, which holds because this coroutine waits for
    // the action below. It stays false when the request fails or the run is no longer current.
    bool done = false;
    const QPointer<NewFriendsViewModel> self(this);
    const bool withdrawing = decision.isEmpty();
    const QString fallback = withdrawing                   ? QStringLiteral("撤回失败，请稍后重试")
        : decision == QLatin1String("accept") ? QStringLiteral("同意失败，请稍后重试")
                                              : QStringLiteral("拒绝失败，请稍后重试");
    auto running = runKeyedAction(
        key, kRequestActionInterval,
        [this, request, decision, withdrawing, fallback, &done](ScreenAction &action) -> QCoro::Task<void> {
            setBusy(request.id, true);
            const std::shared_ptr<FriendRepository> repository = m_container.read(friendRepositoryProvider);
            const QString idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
            std::exception_ptr failure;
            try {
                if (withdrawing)
                    (void)co_await repository->cancelFriendRequest(request.id, idempotencyKey, m_writes);
                else
                    (void)co_await repository->decideFriendRequest(request.id, decision, idempotencyKey, m_writes);
            } catch (...) {
                // Kept for later instead of being handled here, so the check for a current run and
                // the clearing of the busy mark are written once for success and failure.
                failure = std::current_exception();
            }
            // Everything below changes state or providers, so a run that is no longer current
            // leaves here, and settle() then returns false even if the call itself succeeded.
            if (!action.current())
                co_return;
            setBusy(request.id, false);
            if (failure) {
                // The request has changed on the server, so the lists are loaded again and a fixed
                // text replaces the server's message.
                if (isStale(failure)) {
                    refreshRequests();
                    showActionError(kStaleText);
                    co_return;
                }
                try {
                    std::rethrow_exception(failure);
                } catch (const ApiException &error) {
                    showActionError(error.message());
                } catch (...) {
                    showActionError(fallback);
                }
                co_return;
            }
            // Set once the server call has succeeded; the follow-up work below does not decide the
            // result.
            done = true;
            if (withdrawing) {
                // A withdrawal concerns the sent list, so the incoming list and its count are left
                // alone. followFirstPage() sees the rebuild and reloads the tab.
                m_container.invalidate(outgoingFriendRequestsProvider);
                co_return;
            }
            m_container.invalidate(incomingFriendRequestsProvider);
            m_container.invalidate(incomingFriendRequestCountProvider);
            refreshMessageCenterSummary(m_container);
            if (decision == QLatin1String("accept")) {
                // Guards, friends and the chats list follow the new friendship; the outcome is not examined.
                const FriendRelationshipSynchronize synchronize = m_container.read(friendRelationshipSynchronizeProvider);
                if (synchronize.run)
                    (void)co_await synchronize(false);
            }
        },
        fallback);
    (void)co_await std::move(running);
    co_return done;
}

void NewFriendsViewModel::setBusy(qint64 id, bool busy)
{
    // Changes a copy of the current state, so the marks of other requests still running are kept.
    NewFriendsState next = state();
    Sets::mark(next.busy, id, busy);
    setState(std::move(next));
}

void NewFriendsViewModel::refreshRequests()
{
    // Both lists are rebuilt, as the caller does not say which direction the outdated request had.
    m_container.invalidate(incomingFriendRequestsProvider);
    m_container.invalidate(outgoingFriendRequestsProvider);
    m_container.invalidate(incomingFriendRequestCountProvider);
    refreshMessageCenterSummary(m_container);
}

void NewFriendsViewModel::showActionError(const QString &message)
{
    NewFriendsState next = state();
    next.toast = message;
    // The same message twice in a row would otherwise leave the state equal; the serial, going
    // from 1 to 2 for example, makes the second toast a change.
    ++next.toastSerial;
    setState(std::move(next));
}

bool NewFriendsViewModel::isStale(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // A failure without an HTTP status becomes 0 and so is not stale. The type must match too:
        // a 404 that is not a business error is treated as an ordinary failure.
        const int status = api.statusCode().value_or(0);
        return api.type() == ApiExceptionType::business && (status == 403 || status == 404 || status == 409);
    } catch (...) {
        return false;
    }
}

QString NewFriendsViewModel::terminalLabel(const QString &status, bool outgoing)
{
    // Accepted and expired read the same from both sides; rejected and canceled depend on who
    // acted, so a canceled request is one's own withdrawal in the sent list and the other person's
    // in the received one.
    if (status == QLatin1String("accepted"))
        return QStringLiteral("已添加");
    if (status == QLatin1String("rejected"))
        return outgoing ? QStringLiteral("对方已拒绝") : QStringLiteral("已拒绝");
    if (status == QLatin1String("canceled"))
        return outgoing ? QStringLiteral("已撤回") : QStringLiteral("对方已撤回");
    if (status == QLatin1String("expired"))
        return QStringLiteral("已过期");
    // Any other status ends here, including one this code does not know.
    return QStringLiteral("已处理");
}

QString NewFriendsViewModel::subtitle(const FriendRequestSummary &request, bool outgoing)
{
    // A message of nothing but whitespace counts as empty and gets the standard text.
    const QString message = Text::trim(request.requestMessage);
    if (!message.isEmpty())
        return message;
    return outgoing ? QStringLiteral("好友申请") : QStringLiteral("请求添加你为好友");
}

qint64 NewFriendsViewModel::counterpartId(const FriendRequestSummary &request, bool outgoing)
{
    // The other person is the receiver of a sent request and the sender of a received one: for a
    // request from 5 to 9, outgoing gives 9 and incoming gives 5.
    return outgoing ? request.receiverUserId : request.requesterUserId;
}
