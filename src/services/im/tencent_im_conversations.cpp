/*
 * Runs conversation operations against the SDK on behalf of one account. Each operation notes the
 * chat user and the operation epoch, awaits the SDK, and checks that the account is still the same
 * before it uses the answer or touches the account again. SDK failures become client exceptions
 * with an operation-specific text. Pin states are gathered over several pages within one call,
 * whereas the local clean-up handles one page per call and gives the caller a cursor for the next.
 */
#include "services/im/tencent_im_conversations.h"

#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/tencent_im_account.h"
#include "services/im/tencent_im_model_mapper.h"
#include "utils/json.h"

#include <QSet>

#include <array>
#include <stdexcept>

// The conversation list, per-conversation settings kept by the service, the own chat profile, and the
// page-by-page local clean-up of ended one-to-one conversations.

namespace {

// Upper bound on the requests of one pin-state load, so that a listing that never finishes cannot
// keep the loop running.
constexpr int kImPinStatePageLimit = 100;
// Also decides completion: a page shorter than this is the last one.
constexpr int kImLocalCleanupPageSize = 100;

// The anchor fields of the SDK's message JSON that the clean-up cursor keeps, in this order.
constexpr std::array<const char *, 13> kImCleanupCursorKeys { "message_conv_type", "message_conv_id", "message_msg_id",
    "message_sender", "message_sender_tiny_id", "message_receiver_tiny_id", "message_client_time",
    "message_server_time", "message_is_from_self", "message_platform", "message_status", "message_seq",
    "message_rand" };

// For failures found on this side, which have no SDK code to report.
ImClientException tencentImConversationFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// Keys the message lacks are written as null, so each cursor has the same set of keys. The
// clean-up compares cursors as text to see whether paging has moved.
QString tencentImCleanupCursor(const ImSdkMessage &message)
{
    const Json full = message.toJson();
    Json cursor = Json::object();
    for (const char *key : kImCleanupCursorKeys)
        cursor[key] = full.contains(key) ? full.at(key) : Json(nullptr);
    return QString::fromStdString(cursor.dump());
}

ImSdkMessage tencentImCleanupAnchor(const QString &cursor)
{
    Json json = Json::parse(cursor.toStdString()); // a text that is not JSON fails with the parse error
    if (!json.is_object())
        throw std::invalid_argument("the local clean-up cursor is not a JSON object");
    // The cursor does not keep this field, so it is set to 0 before the message is decoded.
    json["message_risk_type_identified"] = 0;
    return ImSdkMessage::fromJson(json);
}

} // namespace

// Only a reference is kept: the account is not owned and must exist when an operation starts.
TencentImConversations::TencentImConversations(TencentImAccount &account)
    : m_account(account)
{
}

QCoro::Task<QList<ImConversation>> TencentImConversations::loadConversations()
{
    // The pointer becomes null if the account object is destroyed during the await, which the
    // plain reference could not show. It is therefore passed to the check that precedes each
    // further use of m_account, here and in the other operations.
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    auto list = m_account.sdk().getConversationList(QStringLiteral("0"));
    const auto result = co_await std::move(list);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("加载会话失败"), result.code);
    QList<ImConversation> conversations;
    for (const auto &conversation : result.data.conversationList) {
        // Conversations the mapper returns nothing for are left out of the list.
        if (auto mapped = m_account.mapper().conversation(conversation))
            conversations.append(std::move(*mapped));
    }
    co_return conversations;
}

QCoro::Task<void> TencentImConversations::removeConversationFromList(ImConversationKey key)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    auto removal = m_account.sdk().deleteConversationList({ TencentImAccount::providerConversationId(key) });
    const auto result = co_await std::move(removal);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("删除会话失败"), result.code);
    // The call as a whole can succeed while a single conversation fails, so the item codes are
    // checked too. An item without a code counts as failed through the -1.
    for (const auto &item : result.data) {
        const int code = item.resultCode.value_or(-1);
        if (code != 0)
            throw m_account.operationError(QStringLiteral("删除会话失败"), code);
    }
}

QCoro::Task<void> TencentImConversations::setC2cNotificationsEnabled(bool enabled, QString peerImUserId)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    // The trimmed id is the one sent to the SDK, not just the one tested for being empty.
    const QString peer = peerImUserId.trimmed();
    if (peer.isEmpty())
        throw tencentImConversationFailure(QStringLiteral("好友消息提醒同步缺少 UserID"));
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    auto option = m_account.sdk().setC2cReceiveMessageOpt(
        { peer }, enabled ? ImSdkReceiveOpt::ReceiveAndNotify : ImSdkReceiveOpt::ReceiveNoNotify);
    const auto result = co_await std::move(option);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("同步好友消息提醒失败"), result.code);
}

QCoro::Task<void> TencentImConversations::setConversationPinned(ImConversationKey key, bool pinned)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    if (key.targetId.trimmed().isEmpty())
        throw tencentImConversationFailure(QStringLiteral("置顶聊天缺少会话目标"));
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    auto pin = m_account.sdk().pinConversation(TencentImAccount::providerConversationId(key), pinned);
    const auto result = co_await std::move(pin);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("同步聊天置顶失败"), result.code);
}

// Returns the states only once the SDK reports the listing finished; a failed page, a stuck cursor
// or the page limit throws, so the caller never takes a partial map for the whole. A conversation
// met twice keeps the state from the later page.
QCoro::Task<QHash<QString, bool>> TencentImConversations::loadConversationPinStates()
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    QHash<QString, bool> pins;
    QString cursor = QStringLiteral("0");
    // Holds the start value as well, so a listing that goes from "0" to "50" and back to "0" is
    // caught.
    QSet<QString> seenCursors { cursor };
    for (int pages = 0; pages < kImPinStatePageLimit;) {
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
        auto list = m_account.sdk().getConversationList(cursor);
        const auto result = co_await std::move(list);
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
        if (!result.ok())
            throw m_account.operationError(QStringLiteral("读取聊天置顶状态失败"), result.code);
        for (const auto &conversation : result.data.conversationList) {
            if (const auto mapped = m_account.mapper().conversation(conversation))
                pins.insert(mapped->key.value(), mapped->isPinned);
        }
        if (result.data.isFinished)
            co_return pins;
        const QString next = result.data.nextSeq.trimmed();
        // An empty cursor cannot continue the listing, and one already used would fetch the same
        // pages again.
        if (next.isEmpty() || seenCursors.contains(next))
            throw tencentImConversationFailure(QStringLiteral("聊天置顶状态分页异常，请稍后重试"));
        seenCursors.insert(next);
        ++pages;
        cursor = next;
    }
    throw tencentImConversationFailure(QStringLiteral("聊天置顶状态超出单次同步上限，请稍后重试"));
}

QCoro::Task<void> TencentImConversations::updateSelfProfile(QString avatarUrl, QString nickname)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    // The SDK call takes the nickname first, the reverse of this method's parameters. Both are
    // strings, so a swap would compile unnoticed.
    auto update = m_account.sdk().setSelfInfo(nickname, avatarUrl);
    const auto result = co_await std::move(update);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw ImClientException(QStringLiteral("同步聊天资料失败"), result.code, imFailureKindOfSdkCode(result.code));
}

// Deletes the messages of one local page that are not newer than the cutoff. The caller repeats
// the call with nextCursor until completed is set. An exception can leave part of the page already
// deleted, and it returns no new cursor.
QCoro::Task<ImLocalC2cCleanupResult> TencentImConversations::cleanLocalC2cBefore(
    ImConversationKey key, Instant cutoff, std::optional<QString> cursor)
{
    const QPointer<TencentImAccount> self(&m_account);
    m_account.ensureInitialized();
    if (key.kind != ImConversationKind::C2c)
        throw tencentImConversationFailure(QStringLiteral("仅限私聊本地清理"));
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    // The read cache is optional. Where there is one it is cleared before the SDK's messages, and
    // again on each call, whichever page is being cleaned.
    if (const auto cache = m_account.identityReadCache()) {
        auto clear = cache->clearBefore(key, cutoff);
        co_await std::move(clear);
    }
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);

    ImSdkHistoryQuery query = TencentImAccount::historyQuery(key, kImLocalCleanupPageSize);
    query.getType = static_cast<int>(ImSdkHistoryType::LocalOlder);
    if (cursor) {
        ImSdkMessage anchor = tencentImCleanupAnchor(*cursor);
        // A cursor taken from another conversation would page from the wrong place, so it must
        // name the same one-to-one peer.
        if (anchor.isGroup() || anchor.userId != key.targetId)
            throw tencentImConversationFailure(QStringLiteral("本地清理游标不属于当前会话"));
        query.lastMsg = std::move(anchor);
    }
    auto history = m_account.sdk().getHistoryMessageList(query);
    const auto result = co_await std::move(history);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("读取本地待清理消息失败"), result.code);
    // The SDK interface always answers a list, so "missing data" (本地清理响应缺失) cannot occur here.
    const QList<ImSdkMessage> &page = result.data;

    for (const auto &message : page) {
        // Without a time the message cannot be compared with the cutoff. The clean-up stops
        // instead of guessing whether to delete it.
        if (!message.timestamp || *message.timestamp < 1)
            throw tencentImConversationFailure(QStringLiteral("本地消息缺少时间，保留清理待办"));
        // Message times are in seconds, so 1,700,000,000 becomes 1,700,000,000,000,000
        // microseconds. A message exactly at the cutoff is deleted; a newer one is skipped but
        // still counts towards the page size.
        if (Instant::fromMicros(*message.timestamp * 1'000'000) > cutoff)
            continue;
        // Checked before each deletion as well as after it, as the account may change while the
        // page is being worked through.
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
        auto removal = m_account.sdk().deleteMessageFromLocalStorage(message);
        const auto deleted = co_await std::move(removal);
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
        if (!deleted.ok())
            throw m_account.operationError(QStringLiteral("删除本地消息失败"), deleted.code);
        // The handle goes only after the SDK has confirmed the deletion, so a failed deletion
        // leaves it in place.
        m_account.handles().remove(chatUserId, key, message.msgId);
    }

    ImLocalC2cCleanupResult cleanup;
    // With 40 messages the clean-up is complete. With exactly 100 more may follow, so a cursor is
    // returned, and a next page that turns out empty then completes it.
    cleanup.completed = page.size() < kImLocalCleanupPageSize;
    if (page.size() == kImLocalCleanupPageSize) {
        const ImSdkMessage &last = page.last();
        const QString next = tencentImCleanupCursor(last);
        // A message without an id cannot serve as anchor, and an unchanged cursor would make the
        // caller repeat the same page forever.
        if (last.msgId.trimmed().isEmpty() || (cursor && next == *cursor))
            throw tencentImConversationFailure(QStringLiteral("本地清理分页未推进"));
        cleanup.nextCursor = next;
    }
    co_return cleanup;
}
