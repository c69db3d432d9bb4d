/*
 * Passes calls through to a wrapped SDK and adds two hooks for tests. Each send leaves a copy of
 * its parameters in a list before it is forwarded, so the real delivery still happens. Group
 * creation picks the first that applies: throw, give the test's answer, or forward. The hooks are
 * plain public fields that a test sets before it drives the client and reads afterwards.
 */
#pragma once

#include "platform/im/im_sdk.h"

#include <QList>

#include <optional>
#include <stdexcept>
#include <utility>

// An SDK in front of another one that keeps what each send was given (receiver, group, read-receipt request,
// offline push information, cloud custom data) and can answer group creation itself.
class SendCapturingImSdk final : public ImSdk {
public:
    // The reference is not owned; the inner SDK must outlive this object.
    explicit SendCapturingImSdk(ImSdk &inner)
        : m_inner(inner)
    {
    }

    // Grows by one per send, in call order, and is not cleared here. A send that the inner SDK
    // then rejects is in the list too, so its size counts attempts, not deliveries.
    QList<ImSdkSendParams> sent;
    // While set, it stands in for the inner SDK on each group creation, and no group is created
    // there. It can hold a failure code as well as a new group id.
    std::optional<ImSdkResult<QString>> createGroupAnswer;
    // Wins over createGroupAnswer and stays in force until the test sets it back to false.
    bool createGroupThrows = false;

    // Login, listeners, history and the other plain forwarders leave no trace here. Listeners go
    // to the inner SDK unchanged, so its events reach the client without passing this object.
    QCoro::Task<ImSdkResult<bool>> initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener) override { return m_inner.initSdk(sdkAppId, listener); }
    QCoro::Task<ImSdkResult<void>> unInitSdk() override { return m_inner.unInitSdk(); }
    QCoro::Task<ImSdkResult<void>> login(const QString &userId, const QString &userSig) override { return m_inner.login(userId, userSig); }
    QCoro::Task<ImSdkResult<void>> logout() override { return m_inner.logout(); }
    QCoro::Task<ImSdkResult<int>> getLoginStatus() override { return m_inner.getLoginStatus(); }
    QCoro::Task<ImSdkResult<QString>> getLoginUser() override { return m_inner.getLoginUser(); }
    QCoro::Task<ImSdkResult<void>> addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) override { return m_inner.addAdvancedMessageListener(listener); }
    QCoro::Task<ImSdkResult<void>> removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) override { return m_inner.removeAdvancedMessageListener(listener); }
    QCoro::Task<ImSdkResult<void>> addConversationListener(ImSdkConversationListener *listener) override { return m_inner.addConversationListener(listener); }
    QCoro::Task<ImSdkResult<void>> removeConversationListener(ImSdkConversationListener *listener) override { return m_inner.removeConversationListener(listener); }
    QCoro::Task<ImSdkResult<void>> addGroupListener(ImSdkGroupListener *listener) override { return m_inner.addGroupListener(listener); }
    QCoro::Task<ImSdkResult<void>> removeGroupListener(ImSdkGroupListener *listener) override { return m_inner.removeGroupListener(listener); }
    QCoro::Task<ImSdkResult<void>> addUserStatusListener(ImSdkUserStatusListener *listener) override { return m_inner.addUserStatusListener(listener); }
    QCoro::Task<ImSdkResult<void>> removeUserStatusListener(ImSdkUserStatusListener *listener) override { return m_inner.removeUserStatusListener(listener); }
    QCoro::Task<ImSdkResult<void>> setSelfInfo(const QString &nickName, const QString &faceUrl) override { return m_inner.setSelfInfo(nickName, faceUrl); }
    QCoro::Task<ImSdkResult<QList<ImSdkUserFullInfo>>> getUsersInfo(const QStringList &userIds) override { return m_inner.getUsersInfo(userIds); }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextMessage(const QString &text) override { return m_inner.createTextMessage(text); }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextAtMessage(const QString &text, const QStringList &atUserList) override { return m_inner.createTextAtMessage(text, atUserList); }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createImageMessage(const QString &imagePath) override { return m_inner.createImageMessage(imagePath); }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createFileMessage(const QString &filePath, const QString &fileName) override { return m_inner.createFileMessage(filePath, fileName); }
    // The copy is taken first, then the caller's own parameters are forwarded, so later changes to
    // the caller's object do not alter the recorded one. The callback is moved on to the inner
    // SDK, which reports the message id straight to the caller.
    QCoro::Task<ImSdkResult<ImSdkMessage>> sendMessage(const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId) override { sent << params; return m_inner.sendMessage(params, std::move(onMessageId)); }
    QCoro::Task<ImSdkResult<void>> revokeMessage(const ImSdkMessage &message) override { return m_inner.revokeMessage(message); }
    QCoro::Task<ImSdkResult<void>> deleteMessageFromLocalStorage(const ImSdkMessage &message) override { return m_inner.deleteMessageFromLocalStorage(message); }
    QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> getHistoryMessageList(const ImSdkHistoryQuery &query) override { return m_inner.getHistoryMessageList(query); }
    QCoro::Task<ImSdkResult<ImSdkMessage>> getMessageOnlineUrl(const ImSdkMessage &message) override { return m_inner.getMessageOnlineUrl(message); }
    QCoro::Task<ImSdkResult<void>> downloadMessage(const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress) override { return m_inner.downloadMessage(message, targetPath, onProgress); }
    QCoro::Task<ImSdkResult<void>> sendMessageReadReceipts(const QStringList &msgIds) override { return m_inner.sendMessageReadReceipts(msgIds); }
    QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> getMessageReadReceipts(const QStringList &msgIds) override { return m_inner.getMessageReadReceipts(msgIds); }
    QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> getGroupMessageReadMemberList(const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq) override { return m_inner.getGroupMessageReadMemberList(msgId, filter, nextSeq); }
    QCoro::Task<ImSdkResult<ImSdkConversationPage>> getConversationList(const QString &nextSeq) override { return m_inner.getConversationList(nextSeq); }
    QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> deleteConversationList(const QStringList &conversationIds) override { return m_inner.deleteConversationList(conversationIds); }
    QCoro::Task<ImSdkResult<void>> pinConversation(const QString &conversationId, bool isPinned) override { return m_inner.pinConversation(conversationId, isPinned); }
    QCoro::Task<ImSdkResult<void>> cleanConversationUnreadMessageCount(const QString &conversationId) override { return m_inner.cleanConversationUnreadMessageCount(conversationId); }
    QCoro::Task<ImSdkResult<qint64>> getTotalUnreadMessageCount() override { return m_inner.getTotalUnreadMessageCount(); }
    QCoro::Task<ImSdkResult<void>> setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt) override { return m_inner.setC2cReceiveMessageOpt(userIds, opt); }
    QCoro::Task<ImSdkResult<void>> subscribeUserStatus(const QStringList &userIds) override { return m_inner.subscribeUserStatus(userIds); }
    QCoro::Task<ImSdkResult<void>> unsubscribeUserStatus(const QStringList &userIds) override { return m_inner.unsubscribeUserStatus(userIds); }
    QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> getUserStatus(const QStringList &userIds) override { return m_inner.getUserStatus(userIds); }
    QCoro::Task<ImSdkResult<QString>> createGroup(const ImSdkCreateGroupParams &params) override
    {
        // createGroup is an ordinary function that returns a task, so the exception leaves the
        // call itself and no task is ever produced. A caller must have the call inside its try
        // block, not just the await of a stored task. This is a different path from a failure
        // reported through a result code.
        if (createGroupThrows)
            throw std::runtime_error("binding failure");
        // The check is for a present answer, not a successful one: an answer with a non-zero code
        // is returned like any other.
        if (createGroupAnswer)
            return answerCreateGroup(*createGroupAnswer);
        return m_inner.createGroup(params);
    }

private:
    // A separate coroutine is needed because createGroup uses plain return to hand on the inner
    // task, and one function cannot mix that with co_return. It has no suspension point, and QCoro
    // starts a task at once, so the task is already finished when it is returned and awaiting it
    // needs no turn of the event loop. The value parameter gives the coroutine its own copy.
    static QCoro::Task<ImSdkResult<QString>> answerCreateGroup(ImSdkResult<QString> answer) { co_return answer; }

    // Target of the forwarded calls; not owned.
    ImSdk &m_inner;
};
