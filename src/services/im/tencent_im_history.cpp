/*
 * Loads chat messages from the SDK as a recent list, page by page, or by group sequence number.
 * The three loaders build a history query, await it, confirm that the account has not changed
 * meanwhile, and pass the raw messages to the account's processPage for conversion. Only the paged
 * loader works out where the next request should start.
 */
#include "services/im/tencent_im_history.h"

#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/im/tencent_im_account.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kImHistoryMaxCount = 100;

// Clamps before narrowing to int, so a very large limit cannot wrap. A limit of 0 or less becomes
// 1, and 500 becomes 100.
int tencentImClampedHistoryCount(qint64 limit)
{
    return static_cast<int>(std::clamp<qint64>(limit, 1, kImHistoryMaxCount));
}

} // namespace

TencentImHistory::TencentImHistory(TencentImAccount &account)
    : m_account(account)
{
}

QCoro::Task<QList<ImMessage>> TencentImHistory::loadMessages(ImConversationKey key, qint64 limit)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    // Captured before the await, so the answer is checked against, and processed for, the user who
    // asked.
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    auto history = m_account.sdk().getHistoryMessageList(TencentImAccount::historyQuery(key, tencentImClampedHistoryCount(limit)));
    const auto result = co_await std::move(history);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("加载聊天记录失败"), result.code);
    co_return m_account.processPage(result.data, chatUserId);
}

QCoro::Task<ImHistoryPage> TencentImHistory::loadHistoryPage(
    ImConversationKey key, std::optional<QString> beforeMessageId, qint64 limit)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    // Kept in a variable because the clamped count, not the caller's limit, tells below whether
    // the page is full.
    const int count = tencentImClampedHistoryCount(limit);
    ImSdkHistoryQuery query = TencentImAccount::historyQuery(key, count);
    if (beforeMessageId)
        query.lastMsgId = *beforeMessageId;
    auto history = m_account.sdk().getHistoryMessageList(query);
    const auto result = co_await std::move(history);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("加载聊天记录失败"), result.code);

    ImHistoryPage page;
    page.messages = m_account.processPage(result.data, chatUserId);
    // With a limit of 500 the count is 100: 100 raw messages give a cursor for the next page, 99
    // mean the history ends here. The count is at least 1, so last() is never called on an empty
    // list.
    if (result.data.size() >= count) {
        const QString candidate = result.data.last().msgId.trimmed();
        // A blank id, or the id this page started from, would send the caller round the same page
        // again.
        if (candidate.isEmpty() || (beforeMessageId && candidate == *beforeMessageId))
            throw ImClientException(QStringLiteral("历史消息分页未推进，请重试"), std::nullopt, ImFailureKind::Unknown);
        page.nextBeforeMessageId = candidate;
    }
    co_return page;
}

QCoro::Task<QList<ImMessage>> TencentImHistory::loadGroupMessagesBySequence(
    ImConversationKey key, QList<qint64> sequences)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    if (key.kind != ImConversationKind::Group)
        throw ImClientException(
            QStringLiteral("仅群聊支持按消息序号加载历史消息"), std::nullopt, ImFailureKind::Unknown);

    // Keeps the first 100 distinct positive numbers in the order given; [5, 5, 0, 7] becomes [5,
    // 7].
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
    // With nothing valid to ask for, the result is empty and no SDK request is made.
    if (wanted.isEmpty())
        co_return QList<ImMessage> {};

    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    // The count matches the number of sequences asked for, which the loop above has kept between 1
    // and 100.
    ImSdkHistoryQuery query = TencentImAccount::historyQuery(key, static_cast<int>(wanted.size()));
    query.getType = static_cast<int>(ImSdkHistoryType::CloudOlder);
    query.messageSeqList = wanted;
    auto history = m_account.sdk().getHistoryMessageList(query);
    const auto result = co_await std::move(history);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("加载置顶消息失败"), result.code);
    co_return m_account.processPage(result.data, chatUserId);
}
