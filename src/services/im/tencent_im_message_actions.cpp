/*
 * Carries out the user's actions on messages and groups through the SDK: recall, local delete,
 * read state, group receipts and group creation. Apart from group creation, the methods take the
 * user id and epoch before their first wait and check them after each one, so results for a former
 * account are dropped before they reach shared state. Recall and delete first look up the SDK's
 * handle through the account and remove it once the action has succeeded. Group creation uses its
 * own exception, whose kind tells the caller how far the request got.
 */
#include "services/im/tencent_im_message_actions.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/im_recall_outcome_unknown_exception.h"
#include "services/im/tencent_im_account.h"
#include "services/im/tencent_im_model_mapper.h"
#include "utils/client_error.h"
#include "utils/text.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <exception>
#include <utility>

namespace {

ImClientException tencentImActionFailure(const QString &message, std::optional<qint64> code = std::nullopt)
{
    return ImClientException(message, code, ImFailureKind::Unknown);
}

} // namespace

TencentImMessageActions::TencentImMessageActions(TencentImAccount &account)
    : m_account(account)
{
}

QCoro::Task<void> TencentImMessageActions::revokeMessage(ImMessage message)
{
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    const QString id = Text::trim(message.id);
    // Refused before any lookup, so a message that fails one of these tests costs no SDK call and
    // changes nothing.
    if (!message.isMine || message.deliveryState != ImMessageDeliveryState::Sent || !message.isOrdinaryRecallableKind()
        || message.visibility != ImMessageVisibility::Normal || id.isEmpty())
        throw tencentImActionFailure(QStringLiteral("该消息不可撤回"));

    auto lookup = m_account.messageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw tencentImActionFailure(QStringLiteral("当前会话未找到该消息，请刷新后重试"));

    auto revoke = m_account.sdk().revokeMessage(*handle);
    const ImSdkResult<void> result = co_await std::move(revoke);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok()) {
        // Codes with a meaning of their own for a recall come back as a ready exception.
        // Rethrowing the pointer keeps its concrete type for the caller; a null pointer leads to
        // the general error below.
        if (const std::exception_ptr known = imRecallFailureForCode(result.code))
            std::rethrow_exception(known);
        throw m_account.operationError(QStringLiteral("撤回消息失败"), result.code);
    }
    // Reached only after the SDK confirmed the recall. A failed one announces nothing and keeps
    // its handle, so it can be tried again.
    m_account.emitMessageRecalled(id, message.conversationKey, message.sentAt);
    (void)m_account.handles().remove(chatUserId, message.conversationKey, id);
}

QCoro::Task<void> TencentImMessageActions::deleteMessageLocally(ImMessage message)
{
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    const QString id = Text::trim(message.id);
    // Looser than for a recall: other people's messages and those not marked as sent may be
    // deleted too, because only the local copy goes.
    if (Text::trim(message.conversationKey.targetId).isEmpty() || id.isEmpty()
        || message.visibility != ImMessageVisibility::Normal)
        throw tencentImActionFailure(QStringLiteral("该消息不可删除"));

    auto lookup = m_account.messageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw tencentImActionFailure(QStringLiteral("当前会话未找到该消息，请刷新后重试"));

    auto remove = m_account.sdk().deleteMessageFromLocalStorage(*handle);
    const ImSdkResult<void> result = co_await std::move(remove);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    // The SDK's storage comes first, then the read cache, then the handle. A failure here leaves
    // the latter two untouched, so the message stays visible and the delete can be repeated.
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("删除消息失败"), result.code);

    // Awaited, unlike the receipt updates further down, so the cache has dealt with the deletion
    // before the caller goes on. Without a cache the step is skipped. The account is checked again
    // because this wait, too, gives it time to change.
    if (const std::shared_ptr<ChatReadCache> cache = m_account.identityReadCache()) {
        auto forget = cache->deleteMessage(message);
        co_await std::move(forget);
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    }
    (void)m_account.handles().remove(chatUserId, message.conversationKey, id);
}

QCoro::Task<void> TencentImMessageActions::markConversationRead(ImConversationKey key)
{
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    auto clear = m_account.sdk().cleanConversationUnreadMessageCount(TencentImAccount::providerConversationId(key));
    const ImSdkResult<void> result = co_await std::move(clear);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw m_account.operationError(QStringLiteral("更新消息已读状态失败"), result.code);
}

QCoro::Task<QList<ImGroupReadReceipt>> TencentImMessageActions::loadGroupReadReceipts(QStringList messageIds)
{
    m_account.ensureInitialized();
    // An empty list is answered without an SDK call, though an uninitialized account still fails
    // first.
    if (messageIds.isEmpty())
        co_return QList<ImGroupReadReceipt>{};
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    auto query = m_account.sdk().getMessageReadReceipts(messageIds);
    const ImSdkResult<QList<ImSdkGroupReadReceipt>> result = co_await std::move(query);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw tencentImActionFailure(QStringLiteral("读取群消息回执失败"), result.code);
    const QList<ImGroupReadReceipt> receipts = m_account.mapper().groupReadReceipts(result.data);
    // The cache learns of the receipts in the background and the caller does not wait for it. This
    // follows the account check, so receipts of a former account are not written.
    if (const std::shared_ptr<ChatReadCache> cache = m_account.identityReadCache()) {
        for (const ImGroupReadReceipt &receipt : receipts)
            fireAndForget(cache->event(ImEvent{receipt}));
    }
    co_return receipts;
}

QCoro::Task<void> TencentImMessageActions::reportGroupReadReceipts(QStringList messageIds)
{
    m_account.ensureInitialized();
    // Nothing to report counts as success and sends no request.
    if (messageIds.isEmpty())
        co_return;
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    auto report = m_account.sdk().sendMessageReadReceipts(messageIds);
    const ImSdkResult<void> result = co_await std::move(report);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw tencentImActionFailure(QStringLiteral("上报群消息回执失败"), result.code);
}

QCoro::Task<ImGroupReadMemberPage> TencentImMessageActions::loadGroupReadMembers(ImMessage message, QString cursor, bool read)
{
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    // The member list is offered only for the user's own visible group message that was sent with
    // a receipt request.
    if (!message.isMine || !message.needsReadReceipt || message.visibility != ImMessageVisibility::Normal
        || message.conversationKey.kind != ImConversationKind::Group)
        throw tencentImActionFailure(QStringLiteral("该消息不支持查看群已读成员"));
    // An empty cursor means the first page, which starts at 0; the cursor "50" continues at 50.
    qint64 nextSeq = 0;
    if (!cursor.isEmpty()) {
        const std::optional<qint64> parsed = Text::parseDecimalInt(cursor);
        // An unreadable cursor is reported as a wrong argument, not as a chat failure, since it
        // comes from the caller and not from the service.
        if (!parsed)
            throw ClientError::invalidArgument(QStringLiteral("cursor"), QStringLiteral("Invalid read member cursor"));
        nextSeq = *parsed;
    }

    auto query = m_account.sdk().getGroupMessageReadMemberList(
        Text::trim(message.id), read ? ImSdkReadMemberFilter::Read : ImSdkReadMemberFilter::Unread, nextSeq);
    const ImSdkResult<ImSdkGroupReadMemberPage> page = co_await std::move(query);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    // An unfinished page must name a positive position to go on from. With isFinished false and
    // nextSeq 0, the next request would start at the first page again and paging would never end.
    if (!page.ok() || (!page.data.isFinished && page.data.nextSeq <= 0))
        throw tencentImActionFailure(QStringLiteral("群消息成员名单加载失败"), page.code);

    // Trimmed, non-empty ids without repeats, in page order, so a single query fetches the
    // profiles: "a", " a " and "" leave just "a".
    QStringList memberIds;
    QSet<QString> seen;
    for (const ImSdkGroupMemberInfo &member : page.data.members) {
        const QString id = Text::trim(member.userId);
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            memberIds.append(id);
        }
    }
    QHash<QString, ImGroupReadMember> profiles;
    if (!memberIds.isEmpty()) {
        ImSdkResult<QList<ImSdkUserFullInfo>> infos;
        // Profiles only improve names and pictures, so a failed lookup must not fail the page. The
        // catch sets a failure code, which leaves profiles empty.
        try {
            auto lookup = m_account.sdk().getUsersInfo(memberIds);
            infos = co_await std::move(lookup);
        } catch (...) {
            infos = {ImSdkCode::kScriptedFailure, {}, {}}; // the members still show with their group names
        }
        if (infos.ok()) {
            for (const ImSdkUserFullInfo &info : infos.data) {
                const QString id = Text::trim(info.userId);
                if (!id.isEmpty())
                    profiles.insert(id, ImGroupReadMember::fromFields(info.faceUrl, info.nickName, id, std::nullopt));
            }
        }
        // Kept outside the try, where the catch-all would swallow an account change as if it were
        // a failed lookup.
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    }

    ImGroupReadMemberPage answer;
    // Goes through the SDK's own list again, not the hash, because QHash has no fixed order.
    for (const ImSdkGroupMemberInfo &member : page.data.members) {
        const QString id = Text::trim(member.userId);
        // One member without an id rejects the whole page, so the caller never gets a list that is
        // silently short.
        if (id.isEmpty())
            throw tencentImActionFailure(QStringLiteral("群消息成员名单响应不完整"));
        const auto profile = profiles.constFind(id);
        const bool hasProfile = profile != profiles.cend();
        // A display name equal to the id is taken to mean the profile has no real name, and the
        // nickname from the member list is used. With id "u7", profile name "u7" and member
        // nickname "Captain", the row gets "Captain".
        const QString nickName = hasProfile && profile->displayName != id ? profile->displayName : member.nickName;
        const QString faceUrl = hasProfile && !profile->faceUrl.isEmpty() ? profile->faceUrl : member.faceUrl;
        answer.members.append(ImGroupReadMember::fromFields(faceUrl, nickName, id, member.nameCard));
    }
    // Goes out as text and is read back by the cursor parsing above when the caller asks for the
    // next page.
    answer.nextSeq = QString::number(page.data.nextSeq);
    answer.isFinished = page.data.isFinished;
    co_return answer;
}

// The failure kind tells the caller what may have happened: NotStarted when the SDK was not asked,
// Rejected when it answered with an error code, Unknown when the group may exist all the same. The
// last argument names the step that failed.
QCoro::Task<ImCreatedGroup> TencentImMessageActions::createGroup(ImGroupCreationRequest request)
{
    // Rewraps the client exception so that callers handle one exception type for group creation
    // and can see that nothing was sent.
    try {
        m_account.ensureInitialized();
    } catch (const ImClientException &error) {
        throw ImGroupCreationException(error.message(), error.code(), ImGroupCreationFailureKind::NotStarted,
            QStringLiteral("client_state"));
    }
    if (!request.isUsable())
        throw ImGroupCreationException(QStringLiteral("建群授权信息不完整，请重新发起建群"), std::nullopt,
            ImGroupCreationFailureKind::NotStarted, QStringLiteral("request_validation"));

    const QString groupId = Text::trim(request.groupId);
    ImSdkCreateGroupParams params;
    params.groupId = groupId;
    params.groupType = Text::trim(request.groupType);
    params.groupName = Text::trim(request.groupName);
    params.introduction = request.callbackIntroduction();
    // A missing or blank avatar leaves faceUrl at its default.
    if (request.avatarUrl && !Text::trim(*request.avatarUrl).isEmpty())
        params.faceUrl = Text::trim(*request.avatarUrl);
    for (const QString &member : request.normalizedInitialMemberImUserIds())
        params.memberList.append(ImSdkCreateGroupMember{member, static_cast<int>(ImSdkGroupMemberRole::Member)});

    // Only values held by this frame are used after the wait: the group-creation screen checks its own session.
    const QString pending = QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看");
    try {
        auto create = m_account.sdk().createGroup(params);
        const ImSdkResult<QString> result = co_await std::move(create);
        if (!result.ok())
            throw ImGroupCreationException(ImClientException::sdkErrorMessage(QStringLiteral("创建群聊失败"), result.code),
                result.code, ImGroupCreationFailureKind::Rejected, QStringLiteral("sdk_create"));
        const QString created = Text::trim(result.data);
        // The SDK reported success, so the group may well exist without its id being known. That
        // makes the outcome Unknown, not Rejected.
        if (created.isEmpty())
            throw ImGroupCreationException(
                pending, 0, ImGroupCreationFailureKind::Unknown, QStringLiteral("sdk_result_validation"));
        // The group must carry the id that was asked for: with "g1" requested, "g1 " passes after
        // trimming, while "g2" leaves the outcome Unknown.
        if (created != groupId)
            throw ImGroupCreationException(QStringLiteral("群聊创建结果异常，请稍后在消息列表查看"), 0,
                ImGroupCreationFailureKind::Unknown, QStringLiteral("group_id_validation"));
        co_return ImCreatedGroup{created};
    } catch (const ImGroupCreationException &) {
        // These already carry the right kind; without this clause the catch-all below would turn a
        // Rejected into an Unknown.
        throw;
    } catch (...) {
        // Any other exception may come after the request has left, so it must not be reported as
        // NotStarted.
        throw ImGroupCreationException(pending, std::nullopt, ImGroupCreationFailureKind::Unknown, QStringLiteral("sdk_create"));
    }
}
