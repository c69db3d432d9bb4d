#pragma once

#include "platform/im/im_sdk.h"
#include "platform/im/im_sdk_listener_set.h"
#include "platform/im/im_sdk_script.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Clock;
class ClockTimer;
class LocalImService;

// One client of a LocalImService, in the shape of the chat SDK: one device with its own login, its
// listeners and its local message storage (a local deletion hides a message from local history only).
// Answers are settled on a later turn of the event loop; script() lets a test change the answer of any
// call by name (a code, a delay on the clock, or no answer at all). A signature that expires while
// logged in ends the login with onUserSigExpired; a login of the same user elsewhere ends it with
// onKickedOffline; every later call answers ImSdkCode::kNotLoggedIn. Nothing here logs a signature or a
// message body.
class LocalImSdk final : public QObject, public ImSdk {
    Q_OBJECT

public:
    LocalImSdk(LocalImService &service, Clock &clock, QObject *parent = nullptr);
    ~LocalImSdk() override;

    [[nodiscard]] ImSdkScript &script() { return m_script; }
    [[nodiscard]] int pendingDroppedCalls() const { return static_cast<int>(m_dropped.size()); }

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
    friend class LocalImService;

    // Where the service's pushes go.
    [[nodiscard]] const ImSdkListenerSet &listeners() const { return m_listeners; }
    // The login ended on the service's side.
    void endSession(bool kicked);
    void onUserSigExpiryDue();

    template<typename T> QCoro::Task<ImSdkResult<T>> answer(const QString &call, std::function<ImSdkResult<T>()> work);
    void schedule(std::chrono::milliseconds delay, std::function<void()> fn);
    // kSdkNotInitialized / kNotLoggedIn, or 0 when the call may run.
    [[nodiscard]] int loginGate() const;
    [[nodiscard]] int initGate() const;
    ImSdkResult<ImSdkMessageCreateResult> created(ImSdkMessage message);
    void endLogin();
    void dropUserSigTimer();

    LocalImService &m_service;
    Clock &m_clock;
    ImSdkScript m_script;
    bool m_initialized = false;
    qint64 m_sdkAppId = 0;
    int m_pendingLogins = 0;
    QString m_loginUser;
    qint64 m_createCounter = 0;
    ImSdkListenerSet m_listeners;
    QSet<QString> m_locallyDeleted;
    ClockTimer *m_userSigTimer = nullptr; // a child, so it goes before the clock
    std::vector<std::shared_ptr<void>> m_dropped; // completers of calls scripted never to answer
};
