/*
 * Reads the newest history page through the chat client and uses the local chat cache around it:
 * to fill the timeline before the service answers, to find out whether older messages exist, and
 * to refresh shown messages when the cache changes. The cache steps note the history epoch and the
 * session they belong to, and after the wait drop a result whose epoch or session has moved on.
 * subscribeToReadCache() ties the cache's change signal to refreshReadCache() for this
 * conversation alone.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_wait.h"

#include <QSet>

#include <utility>

// Gives both kinds of read the same result type. The unpaged one fills in only the messages and
// leaves the page's other fields at their defaults.
QCoro::Task<ImHistoryPage> ConversationPageState::readLatestPage(bool paged)
{
    if (!paged) {
        auto reading = readLatestMessages(kHistoryPageSize);
        // Awaited in a statement of its own: GCC 12 destroys a value awaited inside a braced initialiser twice.
        ImHistoryPage page;
        page.messages = co_await std::move(reading);
        co_return page;
    }
    const std::shared_ptr<ImChatClient> client = chatClient();
    const std::shared_ptr<ImConnectionController> controller = connection();
    // Captures the client and the key by value and not this state, so the read can still run if
    // the state goes away. The empty position asks for the newest page.
    std::function<QCoro::Task<ImHistoryPage>()> operation
        = [client, key = m_args.conversation] { return client->loadHistoryPage(key, std::nullopt, kHistoryPageSize); };
    auto paging = controller->readWhenConnected<ImHistoryPage>(std::move(operation));
    co_return co_await std::move(paging);
}

QCoro::Task<void> ConversationPageState::showCachedMessages(qint64 generation, ConversationGroupContext context)
{
    const QPointer<ConversationPageState> self(this);
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    if (!cache)
        co_return;
    // Noted before the read: if the epoch moves during the wait, the cached copy belongs to a
    // history that is no longer shown.
    const qint64 epoch = m_fields.historyEpoch;
    // The page cache is built switched off here: the group was verified before this point, and no persisted
    // guard snapshot is consulted, so the local copy replaces nothing when the service answers.
    constexpr bool pageCacheUsable = false;
    QList<ImMessage> cached;
    try {
        // The wait is bounded so that a slow cache cannot hold up the service load that follows.
        auto reading = imBoundedWait(
            cache->read(m_args.conversation), m_clock, kCacheReadBound, QStringLiteral("chat cache read"));
        cached = co_await std::move(reading);
    } catch (...) {
        // Slower than the bound or failed: the service load goes on without a local copy.
        cached.clear();
    }
    if (!self)
        co_return;
    requireCurrentSessionGeneration(generation);
    // An empty cache leaves the timeline as it is, with no update and no scroll.
    if (!m_attached || m_fields.historyEpoch != epoch || conversationClosed() || cached.isEmpty())
        co_return;
    update([this, &cached, &context](ConversationPageFields &f) {
        f.showingLocalRecords = pageCacheUsable;
        f.groupDetail = context.detail;
        f.messages = mergeMessages(cached);
    });
    // True asks for the jump used on opening, not the animated scroll.
    scrollToBottom(true);
}

// Returns true when the history flags were set, also after a failed read, and false when the
// result was dropped because the state has gone or the epoch has moved.
QCoro::Task<bool> ConversationPageState::probeOlderCachedHistory(qint64 generation, qint64 epoch)
{
    const QPointer<ConversationPageState> self(this);
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    // Kept apart from an empty result: a failed read says nothing about whether older messages
    // exist.
    bool probeFailed = false;
    QList<ImMessage> probe;
    // Without a cache or a first shown message the probe stays empty, which counts below as the
    // end of the history.
    if (cache && !m_fields.messages.isEmpty()) {
        try {
            // One message is enough, since only its existence matters; the probe is not added to
            // the timeline.
            auto reading = imBoundedWait(cache->read(m_args.conversation, m_fields.messages.first(), 1), m_clock,
                kCacheReadBound, QStringLiteral("chat cache probe"));
            probe = co_await std::move(reading);
        } catch (...) {
            probeFailed = true;
        }
    }
    if (!self)
        co_return false;
    requireCurrentSessionGeneration(generation);
    if (m_fields.historyEpoch != epoch)
        co_return false;
    // The end of the history stays open after a failure, and the failure flag records that the
    // question was not answered.
    if (probeFailed) {
        update([](ConversationPageFields &f) {
            f.noMoreHistory = false;
            f.olderHistoryFailed = true;
        });
        co_return true;
    }
    // One message found sets noMoreHistory to false; none sets it to true.
    const bool empty = probe.isEmpty();
    update([empty](ConversationPageFields &f) {
        f.noMoreHistory = empty;
        f.olderHistoryFailed = false;
    });
    co_return true;
}

QCoro::Task<void> ConversationPageState::refreshReadCache()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    if (!cache || !usesReadCache() || !scope || conversationClosed())
        co_return;
    const qint64 epoch = m_fields.historyEpoch;
    auto reading = cache->read(m_args.conversation);
    const QList<ImMessage> cached = co_await std::move(reading);
    // The state is tested first because the checks after it read members. A closed conversation is
    // not refreshed even if it was open when the read began.
    if (!self || !isCurrentSessionScope(*scope) || m_fields.historyEpoch != epoch || conversationClosed())
        co_return;
    // Only messages already shown are refreshed; the cache never adds messages here.
    QSet<QString> shownIds;
    // Ids are trimmed on both sides, so "42 " in the list still matches "42" from the cache.
    for (const ImMessage &message : std::as_const(m_fields.messages))
        shownIds.insert(message.id.trimmed());
    QList<ImMessage> changedShown;
    for (const ImMessage &message : cached) {
        if (shownIds.contains(message.id.trimmed()))
            changedShown.append(message);
    }
    // Leaves without an update, so a cache change that touches no shown message causes no redraw.
    if (changedShown.isEmpty())
        co_return;
    update([this, &changedShown](ConversationPageFields &f) { f.messages = mergeMessages(changedShown); });
}

void ConversationPageState::subscribeToReadCache()
{
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    if (!cache)
        return;
    // The signal names the conversation that changed, and other conversations are ignored. With
    // this state as the connection's context, Qt drops the connection when the state is destroyed.
    m_readCacheSubscription = connect(cache.get(), &ChatReadCache::changed, this, [this](const ImConversationKey &key) {
        if (key.value() == m_args.conversation.value())
            fireAndForget(refreshReadCache());
    });
}
