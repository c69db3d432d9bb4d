#pragma once

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_result.h"
#include "platform/im/im_sdk_types.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

class ImSdkAdvancedMessageListener;
class ImSdkConnectionListener;
class ImSdkConversationListener;
class ImSdkGroupListener;
class ImSdkUserStatusListener;

// The hosted chat service's SDK, in the service's own terms: the only thing the chat client talks to.
//
// Every call answers one ImSdkResult {code, desc, data} as a QCoro task, settled later on the event
// loop and never inside the call. Tasks rather than callbacks because the chat client's operations are
// coroutines that await one SDK step at a time and re-check the account and epoch after each: with
// a task that reads top-down, where callbacks would nest one lambda per step and each lambda would
// have to guard its owner. A call the service never answers leaves its task pending until the SDK
// object is destroyed (it then fails with CancelledError), so callers bound their waits themselves.
// Pushes from the service reach the listeners, on the event loop as well.
//
// Build every task before awaiting it (GCC 12 miscompiles temporaries inside co_await).
class ImSdk {
public:
    virtual ~ImSdk() = default;

    // Lifecycle. The connection listener is given with the app id and kept until unInitSdk.
    virtual QCoro::Task<ImSdkResult<bool>> initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> unInitSdk() = 0;
    virtual QCoro::Task<ImSdkResult<void>> login(const QString &userId, const QString &userSig) = 0;
    virtual QCoro::Task<ImSdkResult<void>> logout() = 0;
    virtual QCoro::Task<ImSdkResult<int>> getLoginStatus() = 0; // ImSdkLoginStatusCode
    virtual QCoro::Task<ImSdkResult<QString>> getLoginUser() = 0;

    // Listeners; a listener added twice is held once.
    virtual QCoro::Task<ImSdkResult<void>> addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> addConversationListener(ImSdkConversationListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> removeConversationListener(ImSdkConversationListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> addGroupListener(ImSdkGroupListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> removeGroupListener(ImSdkGroupListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> addUserStatusListener(ImSdkUserStatusListener *listener) = 0;
    virtual QCoro::Task<ImSdkResult<void>> removeUserStatusListener(ImSdkUserStatusListener *listener) = 0;

    // Profiles.
    virtual QCoro::Task<ImSdkResult<void>> setSelfInfo(const QString &nickName, const QString &faceUrl) = 0;
    virtual QCoro::Task<ImSdkResult<QList<ImSdkUserFullInfo>>> getUsersInfo(const QStringList &userIds) = 0;

    // Creating and sending messages. A text's at-user list may hold kImSdkAtAllUserId.
    virtual QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextMessage(const QString &text) = 0;
    virtual QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextAtMessage(
        const QString &text, const QStringList &atUserList) = 0;
    virtual QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createImageMessage(const QString &imagePath) = 0;
    virtual QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createFileMessage(
        const QString &filePath, const QString &fileName) = 0;
    // Answers the sent message. onMessageId (may be empty) hears the id the service assigns before
    // the answer; media uploads report progress to the advanced message listeners.
    virtual QCoro::Task<ImSdkResult<ImSdkMessage>> sendMessage(
        const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId) = 0;

    // Message operations; the message is one this SDK handed out (only its ids and conversation count).
    virtual QCoro::Task<ImSdkResult<void>> revokeMessage(const ImSdkMessage &message) = 0;
    virtual QCoro::Task<ImSdkResult<void>> deleteMessageFromLocalStorage(const ImSdkMessage &message) = 0;
    // Newest first.
    virtual QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> getHistoryMessageList(const ImSdkHistoryQuery &query) = 0;
    virtual QCoro::Task<ImSdkResult<ImSdkMessage>> getMessageOnlineUrl(const ImSdkMessage &message) = 0;
    // Writes the message's image, sound or file to targetPath; onProgress (may be empty) hears the
    // progress and last reports the element's local URL.
    virtual QCoro::Task<ImSdkResult<void>> downloadMessage(
        const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress) = 0;

    // Read receipts.
    virtual QCoro::Task<ImSdkResult<void>> sendMessageReadReceipts(const QStringList &msgIds) = 0;
    virtual QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> getMessageReadReceipts(const QStringList &msgIds) = 0;
    // One page of who has (or has not) read an own group message; nextSeq 0 starts.
    virtual QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> getGroupMessageReadMemberList(
        const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq) = 0;

    // Conversations. nextSeq "0" asks for the first page.
    virtual QCoro::Task<ImSdkResult<ImSdkConversationPage>> getConversationList(const QString &nextSeq) = 0;
    virtual QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> deleteConversationList(
        const QStringList &conversationIds) = 0;
    virtual QCoro::Task<ImSdkResult<void>> pinConversation(const QString &conversationId, bool isPinned) = 0;
    // Clearing a C2C conversation also tells the peer that its messages were read.
    virtual QCoro::Task<ImSdkResult<void>> cleanConversationUnreadMessageCount(const QString &conversationId) = 0;
    virtual QCoro::Task<ImSdkResult<qint64>> getTotalUnreadMessageCount() = 0;
    virtual QCoro::Task<ImSdkResult<void>> setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt) = 0;

    // Groups; the creator becomes the owner. Answers the group id.
    virtual QCoro::Task<ImSdkResult<QString>> createGroup(const ImSdkCreateGroupParams &params) = 0;

    // Presence.
    virtual QCoro::Task<ImSdkResult<void>> subscribeUserStatus(const QStringList &userIds) = 0;
    virtual QCoro::Task<ImSdkResult<void>> unsubscribeUserStatus(const QStringList &userIds) = 0;
    virtual QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> getUserStatus(const QStringList &userIds) = 0;
};
