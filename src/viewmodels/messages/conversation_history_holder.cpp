#include "viewmodels/messages/conversation_history_holder.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_message_merge.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"

#include <QPointer>

#include <cmath>
#include <utility>

namespace {

constexpr qint64 kBottomGlideStillMs = 249;

bool isOwnMediaEcho(const ImMessage &message)
{
    return message.isMine && message.kind != ImMessageKind::Text && message.kind != ImMessageKind::System;
}

} // namespace

ConversationHistoryHolder::ConversationHistoryHolder(
    ConversationPageContext &context, const ConversationPageHolders &holders)
    : ConversationSectionHolder(ConversationHistoryState {}, context, holders)
{
    m_layoutClock.start();
}

ConversationHistoryHolder::~ConversationHistoryHolder() = default;

void ConversationHistoryHolder::start()
{
    subscribeToReadCache();
}

void ConversationHistoryHolder::teardown()
{
    m_layoutClock.invalidate();
    disconnect(m_readCacheSubscription);
}

QList<ImMessage> ConversationHistoryHolder::merged(ConversationHistoryState &next, const QList<ImMessage> &incoming)
{
    m_holders.receipts->requestGroupReport();
    if (m_context.isC2cTerminated())
        return {};

    QList<ImMessage> accepted;
    accepted.reserve(incoming.size());
    for (const ImMessage &message : incoming) {
        // The client reported this id for a local text copy that is still shown: that copy stands for it.
        if (message.isMine && message.deliveryState == ImMessageDeliveryState::Failed
            && m_holders.sending->representsLocally(message.id.trimmed(), next.messages))
            continue;
        accepted.append(message);
    }

    for (const ImMessage &message : accepted) {
        if (!message.isMine || message.deliveryState != ImMessageDeliveryState::Sent)
            continue;
        m_holders.media->reconcileEcho(message, next.messages);
        m_holders.sending->dropAnsweredCopies(message.id.trimmed(), next.messages);
    }

    const bool ready = m_context.guardSyncReady();
    const C2cGuardSnapshot snapshot = ready ? m_context.container().read(c2cGuardSnapshotProvider) : C2cGuardSnapshot();
    const QList<ImMessage> all = mergeImMessages(next.messages, accepted, next.recalledMessageIds);
    QList<ImMessage> shown;
    shown.reserve(all.size());
    for (const ImMessage &message : all) {
        if (ready && !snapshot.permits(message.conversationKey, message.sentAt))
            continue;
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

void ConversationHistoryHolder::receive(const ImMessage &message)
{
    if (message.conversationKey.value() != m_context.conversation().value())
        return;
    if (!m_context.isAttached() || m_holders.load->state().showingLocalRecords)
        return;
    if (isOwnMediaEcho(message)) {
        if (m_holders.media->holdEcho(message))
            return;
        update([this, &message](ConversationHistoryState &f) { m_holders.media->reconcileEcho(message, f.messages); });
    }
    if (message.isMine && message.kind == ImMessageKind::Text && m_holders.sending->holdEcho(message))
        return;
    const bool nearBottom = nearMessageBottom();
    const bool isNew = !showsMessageWithId(message.id.trimmed());
    update([this, &message, nearBottom, isNew](ConversationHistoryState &f) {
        f.messages = merged(f, { message });
        if (!nearBottom && isNew)
            ++f.newMessageCount;
    });
    if (m_context.isGroup())
        fireAndForget(m_holders.profiles->resolveGroupProfiles({ message }));
    if (!message.isMine)
        fireAndForget(m_holders.receipts->markConversationRead());
    if (nearBottom && isNew)
        scrollToBottom();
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
        f.hiddenMessageIdentities.insert(identity);
        f.messages.removeIf([&identity](const ImMessage &shown) { return imMessageIdentity(shown) == identity; });
    });
}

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

QCoro::Task<QList<ImMessage>> ConversationHistoryHolder::readLatestMessages(qint64 limit)
{
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    const std::shared_ptr<ImConnectionController> controller = m_context.connection();
    std::function<QCoro::Task<QList<ImMessage>>()> operation
        = [client, key = m_context.conversation(), limit] { return client->loadMessages(key, limit); };
    auto reading = controller->readWhenConnected<QList<ImMessage>>(std::move(operation));
    co_return co_await std::move(reading);
}

QCoro::Task<ImHistoryPage> ConversationHistoryHolder::readLatestPage(bool paged)
{
    if (!paged) {
        auto reading = readLatestMessages(kHistoryPageSize);
        // Awaited in a statement of its own: GCC 12 destroys a value awaited inside a braced initialiser twice.
        ImHistoryPage page;
        page.messages = co_await std::move(reading);
        co_return page;
    }
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    const std::shared_ptr<ImConnectionController> controller = m_context.connection();
    std::function<QCoro::Task<ImHistoryPage>()> operation = [client, key = m_context.conversation()] {
        return client->loadHistoryPage(key, std::nullopt, kHistoryPageSize);
    };
    auto paging = controller->readWhenConnected<ImHistoryPage>(std::move(operation));
    co_return co_await std::move(paging);
}

QCoro::Task<void> ConversationHistoryHolder::loadOlderMessages()
{
    const QPointer<ConversationHistoryHolder> self(this);
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    const auto scope = m_context.currentSessionScope();
    if (m_holders.load->state().loading || state().loadingOlder || state().noMoreHistory || !scope
        || state().messages.isEmpty() || !m_context.usesReadCache() || m_context.isC2cTerminated()
        || m_context.groupAccessEnd())
        co_return;

    const int request = state().olderLoadRequest + 1;
    update([request](ConversationHistoryState &f) {
        f.loadingOlder = true;
        f.olderHistoryFailed = false;
        f.olderLoadRequest = request;
    });
    const qint64 epoch = state().historyEpoch;
    const auto stale = [this, &self, &scope, epoch, request] {
        return !self || !m_context.isCurrentSessionScope(*scope) || state().historyEpoch != epoch
            || state().olderLoadRequest != request;
    };
    try {
        auto cachedReading = cache->read(m_context.conversation(), state().messages.first(), kHistoryPageSize);
        const QList<ImMessage> cached = co_await std::move(cachedReading);
        if (!stale()) {
            if (!cached.isEmpty()) {
                mergeIn(cached);
            } else if (state().serviceHistoryExhausted) {
                update([](ConversationHistoryState &f) { f.noMoreHistory = true; });
            } else {
                const std::optional<QString> cursor = state().nextHistoryCursor;
                const std::shared_ptr<ImChatClient> client = m_context.chatClient();
                const std::shared_ptr<ImConnectionController> controller = m_context.connection();
                std::function<QCoro::Task<ImHistoryPage>()> operation
                    = [client, key = m_context.conversation(), cursor] {
                          return client->loadHistoryPage(key, cursor, kHistoryPageSize);
                      };
                auto paging = controller->readWhenConnected<ImHistoryPage>(std::move(operation));
                const ImHistoryPage page = co_await std::move(paging);
                if (!stale()) {
                    if (page.nextBeforeMessageId && page.nextBeforeMessageId == cursor)
                        throw ImClientException(
                            ConversationPageTexts::kHistoryStalled, std::nullopt, ImFailureKind::Unknown);
                    update([this, &page](ConversationHistoryState &f) {
                        f.nextHistoryCursor = page.nextBeforeMessageId;
                        f.serviceHistoryExhausted = !page.nextBeforeMessageId.has_value();
                        f.messages = merged(f, page.messages);
                        f.noMoreHistory = f.serviceHistoryExhausted;
                    });
                }
            }
        }
    } catch (...) {
        if (self && m_context.isCurrentSessionScope(*scope) && state().historyEpoch == epoch)
            update([](ConversationHistoryState &f) { f.olderHistoryFailed = true; });
    }
    if (self && m_context.isAttached())
        update([](ConversationHistoryState &f) { f.loadingOlder = false; });
}

QCoro::Task<void> ConversationHistoryHolder::refreshReadCache()
{
    const QPointer<ConversationHistoryHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    if (!cache || !m_context.usesReadCache() || !scope || m_context.conversationClosed())
        co_return;
    const qint64 epoch = state().historyEpoch;
    auto reading = cache->read(m_context.conversation());
    const QList<ImMessage> cached = co_await std::move(reading);
    if (!self || !m_context.isCurrentSessionScope(*scope) || state().historyEpoch != epoch
        || m_context.conversationClosed())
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
    if (changedShown.isEmpty())
        co_return;
    mergeIn(changedShown);
}

void ConversationHistoryHolder::subscribeToReadCache()
{
    const std::shared_ptr<ChatReadCache> cache = m_context.container().read(chatReadCacheProvider);
    if (!cache)
        return;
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
    if (m_scrollMetrics && !m_holders.load->state().loading && !state().olderHistoryFailed && towardsStart
        && m_scrollMetrics->extentBefore < kOlderHistoryThreshold)
        fireAndForget(loadOlderMessages());
    if (state().newMessageCount > 0 && nearMessageBottom() && m_context.isAttached())
        update([](ConversationHistoryState &f) { f.newMessageCount = 0; });
}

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
    return layoutClockMs() - m_lastMetricsChangeMs > kBottomGlideStillMs;
}
