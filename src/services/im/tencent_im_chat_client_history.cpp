/*
 * Loads message history from the SDK and keeps the SDK message handles behind the messages it
 * returns. Each load notes the chat user before it waits and checks the account again before it
 * uses the answer. Accepted pages go through _processPage, which filters, maps, caches and sorts
 * them, while _mapAndRemember handles the single message. Handle recovery reuses the same query
 * and mapping but returns nothing, as only the remembered handles matter there.
 */
#include "services/im/tencent_im_chat_client.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/tencent_im_model_mapper.h"

#include <QSet>

#include <algorithm>

// History loads and the SDK message handles behind the messages they answer.

namespace {

constexpr int kImHistoryMaxCount = 100;
constexpr int kImHandleRecoveryCount = 100;

int tencentImClampedHistoryCount(qint64 limit)
{
    // Clamping happens in 64 bits before the cast, so a huge limit cannot wrap: 0 becomes 1 and
    // 250 becomes 100.
    return static_cast<int>(std::clamp<qint64>(limit, 1, kImHistoryMaxCount));
}

} // namespace

ImSdkHistoryQuery TencentImChatClient::_historyQuery(const ImConversationKey &key, int count)
{
    ImSdkHistoryQuery query;
    query.count = count;
    if (key.kind == ImConversationKind::Group)
        query.groupId = key.targetId;
    else
        query.userId = key.targetId;
    return query;
}

ImMessage TencentImChatClient::_mapAndRemember(const ImSdkMessage &message, const QString &chatUserId, bool persist)
{
    // The account is checked before anything is stored, so a handle is not filed under a user who
    // is no longer the current one.
    _ensureSameAccount(chatUserId);
    ImMessage mapped = m_mapper->message(message);
    // Messages of any other visibility are still mapped and returned, but leave no handle behind.
    if (mapped.visibility == ImMessageVisibility::Normal)
        m_handleCache.put(chatUserId, mapped.conversationKey, message, mapped.id, mapped.sentAt);
    if (persist) {
        // The write is not awaited and its errors are dropped, so a cache failure never costs the
        // caller the message.
        if (const auto cache = _identityReadCache())
            fireAndForget(cache->put({ mapped }, cache->epoch()), [](std::exception_ptr) {});
    }
    return mapped;
}

QList<ImMessage> TencentImChatClient::_processPage(const QList<ImSdkMessage> &page, const QString &chatUserId)
{
    QList<ImMessage> mapped;
    mapped.reserve(page.size());
    for (const auto &message : page) {
        // Persisting is switched off per message because the whole page is written in one batch
        // below.
        if (m_mapper->shouldIncludeMessage(message))
            mapped.append(_mapAndRemember(message, chatUserId, false));
    }
    if (const auto cache = _identityReadCache())
        fireAndForget(cache->put(mapped, cache->epoch()), [](std::exception_ptr) {});
    // Callers get the oldest message first; messages with equal times keep the order the SDK gave
    // them.
    std::stable_sort(mapped.begin(), mapped.end(),
        [](const ImMessage &left, const ImMessage &right) { return left.sentAt < right.sentAt; });
    return mapped;
}

QCoro::Task<QList<ImMessage>> TencentImChatClient::loadMessages(ImConversationKey key, qint64 limit)
{
    // The client may be destroyed during the wait, so the guarded pointer is taken before it and
    // handed to the check that follows, ahead of any use of members.
    QPointer<TencentImChatClient> self(this);
    _ensureInitialized();
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    auto history = m_sdk.getHistoryMessageList(_historyQuery(key, tencentImClampedHistoryCount(limit)));
    const auto result = co_await std::move(history);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw _operationError(QStringLiteral("加载聊天记录失败"), result.code);
    co_return _processPage(result.data, chatUserId);
}

QCoro::Task<ImHistoryPage> TencentImChatClient::loadHistoryPage(
    ImConversationKey key, std::optional<QString> beforeMessageId, qint64 limit)
{
    QPointer<TencentImChatClient> self(this);
    _ensureInitialized();
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const int count = tencentImClampedHistoryCount(limit);
    ImSdkHistoryQuery query = _historyQuery(key, count);
    if (beforeMessageId)
        query.lastMsgId = *beforeMessageId;
    auto history = m_sdk.getHistoryMessageList(query);
    const auto result = co_await std::move(history);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw _operationError(QStringLiteral("加载聊天记录失败"), result.code);

    ImHistoryPage page;
    page.messages = _processPage(result.data, chatUserId);
    // The raw SDK count decides whether there may be more, not the filtered one. With a count of
    // 20, an answer of 20 with 3 filtered out gives 17 messages and still a cursor, while an
    // answer of 12 ends the history.
    if (result.data.size() >= count) {
        // The cursor is the last entry in SDK order, which may be a message the filter left out of
        // the page.
        const QString candidate = result.data.last().msgId.trimmed();
        // An empty or unchanged cursor would make the caller fetch the same page again and again,
        // so the load fails instead.
        if (candidate.isEmpty() || (beforeMessageId && candidate == *beforeMessageId))
            throw ImClientException(QStringLiteral("历史消息分页未推进，请重试"), std::nullopt, ImFailureKind::Unknown);
        page.nextBeforeMessageId = candidate;
    }
    co_return page;
}

QCoro::Task<QList<ImMessage>> TencentImChatClient::loadGroupMessagesBySequence(
    ImConversationKey key, QList<qint64> sequences)
{
    QPointer<TencentImChatClient> self(this);
    _ensureInitialized();
    if (key.kind != ImConversationKind::Group)
        throw ImClientException(
            QStringLiteral("仅群聊支持按消息序号加载历史消息"), std::nullopt, ImFailureKind::Unknown);

    // Non-positive and repeated sequences are skipped and the order is kept: 5, 5, 0, 7 becomes 5,
    // 7. Anything after the first 100 accepted ones is ignored.
    QList<qint64> wanted;
    QSet<qint64> seen;
    for (const qint64 sequence : sequences) {
        if (sequence <= 0 || seen.contains(sequence))
            continue;
        seen.insert(sequence);
        wanted.append(sequence);
        if (wanted.size() == kImHistoryMaxCount)
            break;
    }
    // With nothing valid to ask for, the answer is empty and the SDK is not called.
    if (wanted.isEmpty())
        co_return QList<ImMessage> {};

    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    ImSdkHistoryQuery query = _historyQuery(key, static_cast<int>(wanted.size()));
    query.getType = static_cast<int>(ImSdkHistoryType::CloudOlder);
    query.messageSeqList = wanted;
    auto history = m_sdk.getHistoryMessageList(query);
    const auto result = co_await std::move(history);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw _operationError(QStringLiteral("加载置顶消息失败"), result.code);
    co_return _processPage(result.data, chatUserId);
}

QCoro::Task<void> TencentImChatClient::_recoverProviderMessageHandle(ImConversationKey key, QString chatUserId)
{
    QPointer<TencentImChatClient> self(this);
    auto history = m_sdk.getHistoryMessageList(_historyQuery(key, kImHandleRecoveryCount));
    const auto result = co_await std::move(history);
    _ensureSameAccount(self, chatUserId);
    if (!result.ok())
        co_return; // the caller finds no handle and reports its own failure
    // The mapped messages are discarded because the call is made for the handles it stores. A
    // message outside the up to 100 loaded here still has none afterwards.
    for (const auto &message : result.data) {
        if (m_mapper->shouldIncludeMessage(message))
            (void)_mapAndRemember(message, chatUserId);
    }
}
