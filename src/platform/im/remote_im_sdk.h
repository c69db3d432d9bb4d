#pragma once

#include "platform/im/im_sdk.h"
#include "platform/im/im_sdk_listener_set.h"
#include "utils/json.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>

class RemoteImConnection;
class RemoteImTransfers;

// The chat SDK over the local platform's chat service, reached on one WebSocket (server/chat/PROTOCOL.md): each
// call is one request answered as one ImSdkResult, settled on a later turn of the event loop; the service's pushes
// reach the listeners. Login opens the socket when it is closed; when an open socket is lost, the connection
// listener hears onConnectFailed(kNetworkUnavailable) and every call fails with that code until the next login
// (reconnecting is the chat client's business). A login of the same user elsewhere ends this one with
// onKickedOffline, an expired signature with onUserSigExpired; later calls answer kNotLoggedIn. Pictures and files
// go up over HTTP with a ticket the service gives, reporting progress to the advanced message listeners; downloads
// fetch the element's URL. Local deletions hide messages from local history only. Nothing here logs a signature
// or a message body.
class RemoteImSdk final : public QObject, public ImSdk {
    Q_OBJECT

public:
    explicit RemoteImSdk(QUrl endpoint, QObject *parent = nullptr);
    ~RemoteImSdk() override;

    QCoro::Task<ImSdkResult<bool>> initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener) override;
    QCoro::Task<ImSdkResult<void>> unInitSdk() override;
    QCoro::Task<ImSdkResult<void>> login(const QString &userId, const QString &userSig) override;
    QCoro::Task<ImSdkResult<void>> logout() override;
    QCoro::Task<ImSdkResult<int>> getLoginStatus() override;
    QCoro::Task<ImSdkResult<QString>> getLoginUser() override;

    QCoro::Task<ImSdkResult<void>> addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) override;
    QCoro::Task<ImSdkResult<void>> removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) override;
    QCoro::Task<ImSdkResult<void>> addConversationListener(ImSdkConversationListener *listener) override;
    QCoro::Task<ImSdkResult<void>> removeConversationListener(ImSdkConversationListener *listener) override;
    QCoro::Task<ImSdkResult<void>> addGroupListener(ImSdkGroupListener *listener) override;
    QCoro::Task<ImSdkResult<void>> removeGroupListener(ImSdkGroupListener *listener) override;
    QCoro::Task<ImSdkResult<void>> addUserStatusListener(ImSdkUserStatusListener *listener) override;
    QCoro::Task<ImSdkResult<void>> removeUserStatusListener(ImSdkUserStatusListener *listener) override;

    QCoro::Task<ImSdkResult<void>> setSelfInfo(const QString &nickName, const QString &faceUrl) override;
    QCoro::Task<ImSdkResult<QList<ImSdkUserFullInfo>>> getUsersInfo(const QStringList &userIds) override;

    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextMessage(const QString &text) override;
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextAtMessage(const QString &text, const QStringList &atUserList) override;
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createImageMessage(const QString &imagePath) override;
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createFileMessage(const QString &filePath, const QString &fileName) override;
    QCoro::Task<ImSdkResult<ImSdkMessage>> sendMessage(const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId) override;

    QCoro::Task<ImSdkResult<void>> revokeMessage(const ImSdkMessage &message) override;
    QCoro::Task<ImSdkResult<void>> deleteMessageFromLocalStorage(const ImSdkMessage &message) override;
    QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> getHistoryMessageList(const ImSdkHistoryQuery &query) override;
    QCoro::Task<ImSdkResult<ImSdkMessage>> getMessageOnlineUrl(const ImSdkMessage &message) override;
    QCoro::Task<ImSdkResult<void>> downloadMessage(
        const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress) override;

    QCoro::Task<ImSdkResult<void>> sendMessageReadReceipts(const QStringList &msgIds) override;
    QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> getMessageReadReceipts(const QStringList &msgIds) override;
    QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> getGroupMessageReadMemberList(
        const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq) override;

    QCoro::Task<ImSdkResult<ImSdkConversationPage>> getConversationList(const QString &nextSeq) override;
    QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> deleteConversationList(
        const QStringList &conversationIds) override;
    QCoro::Task<ImSdkResult<void>> pinConversation(const QString &conversationId, bool isPinned) override;
    QCoro::Task<ImSdkResult<void>> cleanConversationUnreadMessageCount(const QString &conversationId) override;
    QCoro::Task<ImSdkResult<qint64>> getTotalUnreadMessageCount() override;
    QCoro::Task<ImSdkResult<void>> setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt) override;

    QCoro::Task<ImSdkResult<QString>> createGroup(const ImSdkCreateGroupParams &params) override;

    QCoro::Task<ImSdkResult<void>> subscribeUserStatus(const QStringList &userIds) override;
    QCoro::Task<ImSdkResult<void>> unsubscribeUserStatus(const QStringList &userIds) override;
    QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> getUserStatus(const QStringList &userIds) override;

private:
    // ImSdkCode::kSdkNotInitialized / kNotLoggedIn, or 0 when a call may go to the service.
    [[nodiscard]] int gate() const;
    // One request answered as the result; the decoder reads the answer's data on success.
    template<typename T> QCoro::Task<ImSdkResult<T>> ask(const QString &op, const Json &data, std::function<T(const Json &)> decode);
    QCoro::Task<ImSdkResult<void>> askVoid(const QString &op, const Json &data);
    QCoro::Task<ImSdkResult<void>> loginFlow(QString userId, QString userSig);
    QCoro::Task<ImSdkResult<ImSdkMessage>> sendFlow(ImSdkSendParams params, ImSdkMessageIdCallback onMessageId);
    QCoro::Task<ImSdkResult<void>> deleteFlow(QString msgId);
    QCoro::Task<ImSdkResult<void>> downloadFlow(QString msgId, QString targetPath, ImSdkDownloadCallback onProgress);
    ImSdkResult<ImSdkMessageCreateResult> created(ImSdkMessage message);

    void onPush(const QString &op, const Json &data);
    void dispatchProgress(const ImSdkMessage &message, int percent);
    void onLost();
    // Runs fn on a later turn of the event loop, unless this SDK went away meanwhile.
    void post(std::function<void()> fn);
    void endLogin();

    RemoteImConnection *m_connection;
    RemoteImTransfers *m_transfers;
    bool m_initialized = false;
    qint64 m_sdkAppId = 0;
    QString m_loginUser;
    bool m_online = false; // the login was answered on the socket open now
    int m_pendingLogins = 0;
    qint64 m_createCounter = 0;
    ImSdkListenerSet m_listeners;
    QSet<QString> m_locallyDeleted;
};
