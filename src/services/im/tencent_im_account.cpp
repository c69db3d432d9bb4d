/*
 * Keeps the state that chat operations share: the logged-in user, the operation epoch, the SDK
 * message handles and the read cache. An operation notes the user id before a wait and passes it
 * to ensureSameAccount() afterwards, which throws if the login has changed. Messages are mapped
 * and their handles remembered in one step, and read cache writes are started without being
 * awaited, so their failures do not reach the caller. messageHandle() looks in the remembered
 * handles and falls back on recoverHandles().
 */
#include "services/im/tencent_im_account.h"

#include "async/fire_and_forget.h"
#include "models/im/im_message_merge.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/tencent_im_model_mapper.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/text.h"

#include <algorithm>

namespace {

// A message older than the newest 100 of its conversation gets no handle by recovery, and
// messageHandle() then answers none.
constexpr int kImHandleRecoveryCount = 100;

ImClientException tencentImAccountFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

} // namespace

TencentImAccount::TencentImAccount(ImSdk &sdk, std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock)
    : m_sdk(sdk)
    , m_clock(clock)
    , m_mapper(std::make_unique<TencentImModelMapper>(std::move(trustStore), clock))
{
}

TencentImAccount::~TencentImAccount() = default;

std::optional<qint64> TencentImAccount::readCacheEpoch() const
{
    return m_readCache ? std::optional<qint64>(m_readCache->epoch()) : std::nullopt;
}

std::shared_ptr<ChatReadCache> TencentImAccount::identityReadCache() const
{
    // If the login accepted epoch 4 and the cache has since moved to 5, the answer is null, so
    // nothing of this login is written under the later epoch.
    if (m_readCache && m_readCacheEpoch && m_readCache->epoch() == *m_readCacheEpoch)
        return m_readCache;
    return nullptr;
}

void TencentImAccount::acceptLogin(const QString &imUserId, std::optional<qint64> readCacheEpoch)
{
    // The epoch dates from the start of the login, so a cache whose epoch changed while the login
    // ran is not used for it.
    m_loggedInUserId = imUserId;
    m_readCacheEpoch = readCacheEpoch;
}

void TencentImAccount::ensureNotDisposed() const
{
    if (m_disposed)
        throw tencentImAccountFailure(QStringLiteral("聊天服务已经释放"));
}

void TencentImAccount::ensureInitialized() const
{
    ensureNotDisposed();
    if (!m_sdkInitialized || !m_loggedInUserId)
        throw tencentImAccountFailure(QStringLiteral("聊天服务尚未连接"));
}

void TencentImAccount::ensureSameAccount(const QString &expectedImUserId, std::optional<qint64> epoch) const
{
    // Without an epoch only the user is compared, so a logout followed by a login of the same user
    // passes. Passing the epoch refuses that case too.
    if (m_disposed || !m_loggedInUserId || *m_loggedInUserId != expectedImUserId
        || (epoch && *epoch != m_operationEpoch))
        throw tencentImAccountFailure(QStringLiteral("聊天账号已切换，请重试"));
}

void TencentImAccount::ensureSameAccount(
    const QPointer<TencentImAccount> &alive, const QString &expectedImUserId, std::optional<qint64> epoch)
{
    if (!alive)
        throw tencentImAccountFailure(QStringLiteral("聊天账号已切换，请重试"));
    alive->ensureSameAccount(expectedImUserId, epoch);
}

ImClientException TencentImAccount::operationError(const QString &prefix, int code)
{
    const ImFailureKind kind = imFailureKindOfSdkCode(code);
    if (kind == ImFailureKind::CredentialExpired || kind == ImFailureKind::Configuration
        || kind == ImFailureKind::AccountRejected)
        emitEvent(ImConnectionFailed { code, kind });
    return ImClientException(ImClientException::sdkErrorMessage(prefix, code), code, kind);
}

void TencentImAccount::emitState(ImConnectionState state)
{
    if (!m_disposed && !m_statesClosed)
        m_states.emit(state);
}

void TencentImAccount::emitEvent(const ImEvent &event)
{
    if (m_disposed)
        return;
    if (const auto cache = identityReadCache())
        fireAndForget(cache->event(event), [](std::exception_ptr) {});
    // The flags are looked at after the cache call, since that call has run code in between.
    if (!m_disposed && !m_eventsClosed)
        m_events.emit(event);
}

void TencentImAccount::closeStreams()
{
    m_statesClosed = true;
    m_eventsClosed = true;
}

void TencentImAccount::emitMessageRecalled(
    const QString &messageId, std::optional<ImConversationKey> conversationKey, std::optional<Instant> sentAt)
{
    const QString id = Text::trim(messageId);
    if (id.isEmpty())
        return;
    // The remembered handle supplies the conversation and the time when the caller has only the
    // message id; values passed in win over it.
    std::optional<HandleCache::Entry> entry;
    if (m_loggedInUserId)
        entry = m_handles.findByMessageId(*m_loggedInUserId, id);
    if (entry) {
        if (!conversationKey)
            conversationKey = entry->key.conversationKey();
        if (!sentAt)
            sentAt = entry->sentAt;
    }
    emitEvent(ImMessageRecalled { id, conversationKey, sentAt });
    // Removal goes by the entry's own key, not by a conversation key passed in, which could
    // differ. It follows the event, so the handle still exists while the recall is being
    // published.
    if (entry)
        (void)m_handles.remove(entry->key.account, entry->key.conversationKey(), entry->key.messageId);
    emitEvent(ImConversationSyncRequested {});
}

ImMessage TencentImAccount::mapAndRemember(const ImSdkMessage &message, const QString &chatUserId, bool persist)
{
    ensureSameAccount(chatUserId);
    ImMessage mapped = m_mapper->message(message);
    // Messages with another visibility get no handle, so messageHandle() finds none for them even
    // after a recovery.
    if (mapped.visibility == ImMessageVisibility::Normal)
        m_handles.put(chatUserId, mapped.conversationKey, message, mapped.id, mapped.sentAt);
    if (persist) {
        if (const auto cache = identityReadCache())
            fireAndForget(cache->put({ mapped }, cache->epoch()), [](std::exception_ptr) {});
    }
    return mapped;
}

QList<ImMessage> TencentImAccount::processPage(const QList<ImSdkMessage> &page, const QString &chatUserId)
{
    QList<ImMessage> mapped;
    mapped.reserve(page.size());
    for (const auto &message : page) {
        // Stored with persist off, because the whole page goes to the cache in a single put below
        // instead of one per message.
        if (m_mapper->shouldIncludeMessage(message))
            mapped.append(mapAndRemember(message, chatUserId, false));
    }
    if (const auto cache = identityReadCache())
        fireAndForget(cache->put(mapped, cache->epoch()), [](std::exception_ptr) {});
    // The service answers newest first: turned round, messages the order does not tell apart keep its order.
    std::reverse(mapped.begin(), mapped.end());
    sortImMessages(mapped);
    return mapped;
}

QCoro::Task<std::optional<ImSdkMessage>> TencentImAccount::messageHandle(
    ImConversationKey key, QString chatUserId, QString messageId)
{
    if (std::optional<ImSdkMessage> cached = m_handles.get(chatUserId, key, messageId))
        co_return cached;
    // `this` may be gone after the wait, so the cache is then reached through the pointer, and
    // only once the guard has found it alive.
    const QPointer<TencentImAccount> self(this);
    auto recover = recoverHandles(key, chatUserId);
    co_await std::move(recover);
    ensureSameAccount(self, chatUserId);
    co_return self->m_handles.get(chatUserId, key, messageId);
}

QCoro::Task<void> TencentImAccount::recoverHandles(ImConversationKey key, QString chatUserId)
{
    QPointer<TencentImAccount> self(this);
    auto history = m_sdk.getHistoryMessageList(historyQuery(key, kImHandleRecoveryCount));
    const auto result = co_await std::move(history);
    ensureSameAccount(self, chatUserId);
    if (!result.ok())
        co_return; // the caller finds no handle and reports its own failure
    // mapAndRemember() persists by default, so a recovery also writes these messages to the read
    // cache, one put each.
    for (const auto &message : result.data) {
        if (m_mapper->shouldIncludeMessage(message))
            (void)mapAndRemember(message, chatUserId);
    }
}

// Fills exactly one of groupId and userId, depending on the kind of the conversation.
ImSdkHistoryQuery TencentImAccount::historyQuery(const ImConversationKey &key, int count)
{
    ImSdkHistoryQuery query;
    query.count = count;
    if (key.kind == ImConversationKind::Group)
        query.groupId = key.targetId;
    else
        query.userId = key.targetId;
    return query;
}

QString TencentImAccount::providerConversationId(const ImConversationKey &key)
{
    const QString prefix = key.kind == ImConversationKind::Group ? QStringLiteral("group_") : QStringLiteral("c2c_");
    return prefix + key.targetId;
}
