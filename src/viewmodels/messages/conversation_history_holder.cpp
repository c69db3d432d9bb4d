/*
 * Keeps the list of messages a conversation shows and fills it from the read cache, the chat
 * service and single arrivals. Incoming messages go through merged(), which settles the local
 * copies of sends first, then joins the lists and filters the result; its callers run it inside
 * update() and store what it returns. Going backwards, a page comes from the cache while the cache
 * still has one, and otherwise from the service by cursor. Late results are checked against the
 * session and historyEpoch before they touch the state. start() subscribes to cache changes,
 * teardown() ends that, and the scroll metrics decide when older pages load and when arrivals
 * count as unseen.
 */
#include "viewmodels/messages/conversation_history_holder.h"

#include "async/fire_and_forget.h"
#include "async/with_timeout.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_message_merge.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/common/screen_action.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QPointer>

#include <cmath>
#include <utility>

namespace {

// Compared with a strict greater-than on whole milliseconds, so 250 is the first elapsed time that
// lets a scroll glide.
constexpr qint64 kBottomGlideStillMs = 249;

// The key older history runs under as a screen action: one page at a time.
constexpr QLatin1StringView kConversationOlderHistoryKey("older-history");

// The service's cursor for the page before the ones shown; none once it holds nothing older.
void takeOlderHistoryCursor(ConversationHistoryState &f, const std::optional<QString> &next)
{
    f.nextHistoryCursor = next;
    // Written together with the cursor because a missing cursor alone is ambiguous: before
    // startPaging() has run there is none either, while this flag is still false.
    f.serviceHistoryExhausted = !next.has_value();
}

} // namespace

ConversationHistoryHolder::ConversationHistoryHolder(ConversationPageContext &context)
    : ConversationSectionHolder(ConversationHistoryState {}, context)
{
    m_layoutClock.start();
    // An older page that loaded while the session or the history epoch moved on is dropped.
    setActionScope([this]() -> std::function<bool()> {
        // The outer function takes the scope and epoch as they stand when it is called; the inner
        // one compares them later. With no session scope at the start the inner one answers false,
        // so nothing that began without a session is accepted.
        const std::optional<ConversationPageSessionScope> scope = m_context.currentSessionScope();
        const qint64 epoch = state().historyEpoch;
        return [this, scope, epoch] {
            return scope && m_context.isCurrentSessionScope(*scope) && state().historyEpoch == epoch;
        };
    });
}

ConversationHistoryHolder::~ConversationHistoryHolder() = default;

void ConversationHistoryHolder::start()
{
    subscribeToReadCache();
}

void ConversationHistoryHolder::teardown()
{
    // layoutClockMs() answers 0 once the clock is invalid.
    m_layoutClock.invalidate();
    disconnect(m_readCacheSubscription);
}

// Changes next.messages through the links before it reads them, so it must get the state being
// updated and not a copy. The order matters: refused incoming messages are dropped, local copies
// give way to their echoes, the two lists are joined, and the guard and the hidden identities
// filter the joined list. Messages already shown are filtered again as well, so one that the guard
// no longer permits disappears with the next merge.
QList<ImMessage> ConversationHistoryHolder::merged(ConversationHistoryState &next, const QList<ImMessage> &incoming)
{
    m_links.merging();
    // An ended one-to-one chat yields an empty list, and a caller that stores it clears the
    // timeline.
    if (m_context.isC2cTerminated())
        return {};

    QList<ImMessage> accepted;
    accepted.reserve(incoming.size());
    for (const ImMessage &message : incoming) {
        // The client reported this id for a local text copy that is still shown: that copy stands for it.
        if (message.isMine && message.deliveryState == ImMessageDeliveryState::Failed
            && m_links.representsLocally(message.id.trimmed(), next.messages))
            continue;
        accepted.append(message);
    }

    for (const ImMessage &message : accepted) {
        // Only an own message the service reports as sent can answer a local copy; messages of
        // others and own ones still pending or failed leave the copies alone.
        if (!message.isMine || message.deliveryState != ImMessageDeliveryState::Sent)
            continue;
        m_links.reconcileMediaEcho(message, next.messages);
        m_links.dropAnsweredCopies(message.id.trimmed(), next.messages);
    }

    // The snapshot is read once and used for the whole list, so one merge judges every message by
    // the same guard state. While the guard is not ready the empty snapshot is never asked, and
    // only the hidden identities filter.
    const bool ready = m_context.guardSyncReady();
    const C2cGuardSnapshot snapshot = ready ? m_context.container().read(c2cGuardSnapshotProvider) : C2cGuardSnapshot();
    const QList<ImMessage> all = mergeImMessages(next.messages, accepted, next.recalledMessageIds);
    QList<ImMessage> shown;
    shown.reserve(all.size());
    for (const ImMessage &message : all) {
        if (ready && !snapshot.permits(message.conversationKey, message.sentAt))
            continue;
        // Hiding goes by identity and not by id, the same key hideForPage() stores.
        if (next.hiddenMessageIdentities.contains(imMessageIdentity(message)))
            continue;
        shown.append(message);
    }
    return shown;
}

void ConversationHistoryHolder::mergeIn(const QList<ImMessage> &incoming)
{
    update([this, &incoming](ConversationHistoryState &f) { f.messages = merged(f, incoming); });
}

// Both questions are answered before the update, because the merge adds the message and would make
// it look already shown. For example, a new message while the reader is 200 pixels above the end
// raises newMessageCount from 0 to 1 and returns scrollsToBottom false; at the end the count stays
// 0 and the result is true. A message whose id is already shown does neither.
ConversationArrival ConversationHistoryHolder::takeArrived(const ImMessage &message)
{
    const bool nearBottom = nearMessageBottom();
    const bool isNew = !showsMessageWithId(message.id.trimmed());
    update([this, &message, nearBottom, isNew](ConversationHistoryState &f) {
        f.messages = merged(f, { message });
        if (!nearBottom && isNew)
            ++f.newMessageCount;
    });
    return { nearBottom && isNew };
}

void ConversationHistoryHolder::removeLocalCopy(const QString &localId)
{
    update([&localId](ConversationHistoryState &f) {
        f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
    });
}

void ConversationHistoryHolder::showRecalled(const QString &messageId)
{
    update([&messageId](ConversationHistoryState &f) {
        // An id recalled twice keeps its first place in the order, so the set and the list hold
        // the same ids. With 128 remembered, a new one makes the list 129 long and the loop takes
        // the first out of both, leaving 128.
        if (!f.recalledMessageIds.contains(messageId)) {
            f.recalledMessageIds.insert(messageId);
            f.recalledMessageOrder.append(messageId);
            while (f.recalledMessageOrder.size() > kRecalledMessageIdLimit)
                f.recalledMessageIds.remove(f.recalledMessageOrder.takeFirst());
        }
        f.messages = recallImMessage(f.messages, messageId);
    });
}

void ConversationHistoryHolder::hideForPage(const QString &identity)
{
    update([&identity](ConversationHistoryState &f) {
        // The identity is remembered as well as removed, since the next cache read or service page
        // may bring the message back and merged() must drop it again.
        f.hiddenMessageIdentities.insert(identity);
        f.messages.removeIf([&identity](const ImMessage &shown) { return imMessageIdentity(shown) == identity; });
    });
}

// Shown ids are trimmed but messageId is not, so the caller passes a trimmed id.
bool ConversationHistoryHolder::showsMessageWithId(const QString &messageId) const
{
    for (const ImMessage &shown : state().messages) {
        if (shown.id.trimmed() == messageId)
            return true;
    }
    return false;
}

void ConversationHistoryHolder::advanceEpoch()
{
    update([](ConversationHistoryState &f) { ++f.historyEpoch; });
}

// The client and a copy of the conversation key are captured by value, so the operation does not
// reach into this holder when the connection controller runs it later.
QCoro::Task<QList<ImMessage>> ConversationHistoryHolder::readLatestMessages(qint64 limit)
{
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    const std::shared_ptr<ImConnectionController> controller = m_context.connection();
    std::function<QCoro::Task<QList<ImMessage>>()> operation
        = [client, key = m_context.conversation(), limit] { return client->loadMessages(key, limit); };
    auto reading = controller->readWhenConnected<QList<ImMessage>>(std::move(operation));
    co_return co_await std::move(reading);
}

// The unpaged form leaves nextBeforeMessageId at its default. Only a paged result should go to
// startPaging(), which would read a missing cursor as the end of the service's history.
QCoro::Task<ImHistoryPage> ConversationHistoryHolder::readLatestPage(bool paged)
{
    if (!paged) {
        auto reading = readLatestMessages(kHistoryPageSize);
        // Awaited in a statement of its own: GCC 12 destroys a value awaited inside a braced initialiser twice.
        ImHistoryPage page;
        page.messages = co_await std::move(reading);
        co_return page;
    }
    auto paging = readHistoryPage(std::nullopt);
    co_return co_await std::move(paging);
}

// With no cursor this reads the newest page, which is how readLatestPage() uses it; a cursor asks
// for the page before it.
QCoro::Task<ImHistoryPage> ConversationHistoryHolder::readHistoryPage(std::optional<QString> before)
{
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    const std::shared_ptr<ImConnectionController> controller = m_context.connection();
    std::function<QCoro::Task<ImHistoryPage>()> operation = [client, key = m_context.conversation(), before] {
        return client->loadHistoryPage(key, before, kHistoryPageSize);
    };
    auto paging = controller->readWhenConnected<ImHistoryPage>(std::move(operation));
    co_return co_await std::move(paging);
}

void ConversationHistoryHolder::startPaging(const ImHistoryPage &newest)
{
    update([&newest](ConversationHistoryState &f) { takeOlderHistoryCursor(f, newest.nextBeforeMessageId); });
}

// One message is enough to tell whether the cache goes on. An empty answer sets noMoreHistory; a
// timeout or error sets olderHistoryFailed instead, so a slow cache is not mistaken for the end of
// history. With no cache or no shown message nothing is read, and the probe counts as empty.
QCoro::Task<bool> ConversationHistoryHolder::probeOlderCachedHistory(qint64 generation, qint64 epoch)
{
    const QPointer<ConversationHistoryHolder> self(this);
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    bool probeFailed = false;
    QList<ImMessage> probe;
    if (cache && !state().messages.isEmpty()) {
        try {
            auto reading = withTimeout(cache->read(m_context.conversation(), state().messages.first(), 1),
                m_context.clock(), kCacheReadBound, QStringLiteral("chat cache probe"));
            probe = co_await std::move(reading);
        } catch (...) {
            probeFailed = true;
        }
    }
    // The holder may have been destroyed during the wait, so this check comes before any member is
    // used.
    if (!self)
        co_return false;
    m_context.requireCurrentSessionGeneration(generation);
    if (state().historyEpoch != epoch)
        co_return false;
    const bool empty = probe.isEmpty();
    update([probeFailed, empty](ConversationHistoryState &f) {
        f.noMoreHistory = !probeFailed && empty;
        f.olderHistoryFailed = probeFailed;
    });
    co_return true;
}

QCoro::Task<void> ConversationHistoryHolder::loadOlderMessages()
{
    // Checked before any state changes, so a refused call leaves olderHistoryFailed and its retry
    // as they were. A shown message is required because the cache is read backwards from the first
    // one.
    if (m_links.loadPhase().loading || keyedActionRunning(kConversationOlderHistoryKey) || state().noMoreHistory
        || !m_context.currentSessionScope() || state().messages.isEmpty() || !m_context.usesReadCache()
        || m_context.isC2cTerminated() || m_context.groupAccessEnd())
        co_return;
    const QPointer<ConversationHistoryHolder> self(this);
    update([](ConversationHistoryState &f) {
        f.loadingOlder = true;
        f.olderHistoryFailed = false;
    });
    // A failure the screen still sees offers the retry in the history header, without a toast.
    const auto showFailed = [this](const ScreenActionFailure &) {
        update([](ConversationHistoryState &f) { f.olderHistoryFailed = true; });
    };
    auto running = runKeyedAction(
        kConversationOlderHistoryKey, [this](ScreenAction &action) { return loadOlderPage(action); }, showFailed);
    co_await std::move(running);
    // Reset after the action has ended, whether it brought a page or reported a failure, but only
    // if the holder still exists and the page is attached.
    if (self && m_context.isAttached())
        update([](ConversationHistoryState &f) { f.loadingOlder = false; });
}

QCoro::Task<void> ConversationHistoryHolder::loadOlderPage(ScreenAction &action)
{
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    auto cachedReading = action.wait(cache->read(m_context.conversation(), state().messages.first(), kHistoryPageSize));
    const QList<ImMessage> cached = co_await std::move(cachedReading);
    // A cached page ends the step without touching the service cursor. The merge moves the oldest
    // shown message back, so the next call reads the cache from there, and the service is asked
    // only once the cache returns nothing.
    if (!cached.isEmpty()) {
        mergeIn(cached);
        co_return;
    }
    if (state().serviceHistoryExhausted) {
        update([](ConversationHistoryState &f) { f.noMoreHistory = true; });
        co_return;
    }
    const std::optional<QString> cursor = state().nextHistoryCursor;
    auto paging = action.wait(readHistoryPage(cursor));
    const ImHistoryPage page = co_await std::move(paging);
    // A page that names its own cursor as the next one would be asked for again and again.
    if (page.nextBeforeMessageId && page.nextBeforeMessageId == cursor)
        throw ImClientException(ConversationPageTexts::kHistoryStalled, std::nullopt, ImFailureKind::Unknown);
    // Cursor, messages and end flag change in one update, so the screen never sees the new page
    // with the old cursor. If the page names no next cursor, noMoreHistory becomes true at once
    // and no further request is needed to find the end.
    update([this, &page](ConversationHistoryState &f) {
        takeOlderHistoryCursor(f, page.nextBeforeMessageId);
        f.messages = merged(f, page.messages);
        f.noMoreHistory = f.serviceHistoryExhausted;
    });
}

QCoro::Task<void> ConversationHistoryHolder::refreshReadCache()
{
    if (!m_context.usesReadCache() || !m_context.currentSessionScope() || m_context.conversationClosed())
        co_return;
    // A failed read leaves the shown messages as they are.
    auto running = runSideAction(
        [this](ScreenAction &action) { return refreshShownFromCache(action); }, [](const ScreenActionFailure &) {});
    co_await std::move(running);
}

// The body of the cache refresh; it checks the conversation again after the wait, since it may
// have closed meanwhile.
QCoro::Task<void> ConversationHistoryHolder::refreshShownFromCache(ScreenAction &action)
{
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    auto reading = action.wait(cache->read(m_context.conversation()));
    const QList<ImMessage> cached = co_await std::move(reading);
    if (m_context.conversationClosed())
        co_return;
    // Only messages already shown are refreshed; the cache never adds messages here.
    QSet<QString> shownIds;
    for (const ImMessage &message : state().messages)
        shownIds.insert(message.id.trimmed());
    QList<ImMessage> changedShown;
    for (const ImMessage &message : cached) {
        if (shownIds.contains(message.id.trimmed()))
            changedShown.append(message);
    }
    if (!changedShown.isEmpty())
        mergeIn(changedShown);
}

void ConversationHistoryHolder::subscribeToReadCache()
{
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    if (!cache)
        return;
    // The cache announces changes of every conversation, so the key is compared first. The
    // connection is kept for teardown() to cut before the holder itself goes.
    m_readCacheSubscription = connect(cache.get(), &ChatReadCache::changed, this, [this](const ImConversationKey &key) {
        if (key.value() == m_context.conversation().value())
            fireAndForget(refreshReadCache());
    });
}

void ConversationHistoryHolder::setScrollMetrics(std::optional<ConversationScrollMetrics> metrics)
{
    m_scrollMetrics = metrics;
}

void ConversationHistoryHolder::handleMessageScroll(bool towardsStart)
{
    // After a failure scrolling no longer loads by itself; otherwise each scroll near the start
    // would repeat the failing request. The distance must be below 80, so 79 pixels above the
    // viewport loads and 80 does not.
    if (m_scrollMetrics && !m_links.loadPhase().loading && !state().olderHistoryFailed && towardsStart
        && m_scrollMetrics->extentBefore < kOlderHistoryThreshold)
        fireAndForget(loadOlderMessages());
    if (state().newMessageCount > 0 && nearMessageBottom() && m_context.isAttached())
        update([](ConversationHistoryState &f) { f.newMessageCount = 0; });
}

// Without metrics the timeline counts as being at its end, so messages arriving before the first
// layout are not counted as unseen. A maxExtent of 1000 with an offset of 960 leaves 40, within
// the limit of 48; an offset of 950 leaves 50 and does not. A position past the end counts as 0,
// and an undefined distance as away from the end.
bool ConversationHistoryHolder::nearMessageBottom() const
{
    if (!m_scrollMetrics)
        return true;
    double distance = m_scrollMetrics->maxExtent - m_scrollMetrics->offset;
    if (std::isnan(distance))
        return false;
    if (distance < 0)
        distance = 0;
    return distance <= kNearBottomDistance;
}

void ConversationHistoryHolder::scrollToBottom(bool onOpen)
{
    if (state().newMessageCount > 0)
        update([](ConversationHistoryState &f) { f.newMessageCount = 0; });
    Q_EMIT scrollToBottomRequested(onOpen);
}

bool ConversationHistoryHolder::scrollToLoadedMessage(const QString &messageId)
{
    const QString id = messageId.trimmed();
    for (const ImMessage &message : state().messages) {
        if (message.id.trimmed() != id)
            continue;
        // True promises that a scroll was requested, so a loaded message still gives false while
        // the timeline has no position.
        if (!m_scrollMetrics)
            return false;
        Q_EMIT scrollToMessageRequested(imMessageIdentity(message));
        return true;
    }
    return false;
}

void ConversationHistoryHolder::didChangeMetrics()
{
    m_lastMetricsChangeMs = layoutClockMs();
}

qint64 ConversationHistoryHolder::layoutClockMs() const
{
    return m_layoutClock.isValid() ? m_layoutClock.elapsed() : 0;
}

bool ConversationHistoryHolder::bottomScrollAnimates() const
{
    // m_lastMetricsChangeMs starts at -1000, so scrolls may glide right after the clock starts: 0
    // minus -1000 is 1000, above the limit. A metrics change at 5000 makes scrolls jump up to
    // 5249.
    return layoutClockMs() - m_lastMetricsChangeMs > kBottomGlideStillMs;
}
