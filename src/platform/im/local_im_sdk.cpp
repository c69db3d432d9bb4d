/*
 * Carries out the chat SDK's calls in-process against a LocalImService. A call puts its work in a
 * lambda and passes it to answer() under the call's own name; the lambda checks a gate where one
 * is needed and then asks the service on behalf of m_loginUser. The expected order is initSdk,
 * login, then the calls that need a session. A session ends through logout, unInitSdk, a change of
 * app id or user, expiry of the user signature or endSession, and each of these clears m_loginUser
 * and drops the expiry timer.
 */
#include "platform/im/local_im_sdk.h"

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/im_sdk_listener_set.h"
#include "platform/im/local_im_sdk_answer.h"
#include "platform/im/local_im_service.h"
#include "utils/clock.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

LocalImSdk::LocalImSdk(LocalImService &service, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_clock(clock)
{
}

// The service knows this session by its address, so it has to be told before the object goes, and
// it must outlive this object.
LocalImSdk::~LocalImSdk()
{
    if (!m_loginUser.isEmpty())
        m_service.logout(this, m_loginUser);
}

// Runs fn from the event loop, not inside the caller, even when there is no delay. Both paths are
// tied to this object, so work still waiting when it is destroyed does not run.
void LocalImSdk::schedule(std::chrono::milliseconds delay, std::function<void()> fn)
{
    if (delay <= std::chrono::milliseconds(0)) {
        QTimer::singleShot(0, this, std::move(fn));
        return;
    }
    // Positive delays use the injected clock's timer, so they follow that clock and not
    // necessarily real time. The parent takes over ownership released here.
    auto *timer = m_clock.createTimer().release();
    timer->setParent(this);
    connect(timer, &ClockTimer::timeout, this, [timer, fn = std::move(fn)]() {
        // The timer is still emitting its timeout, so it is queued for deletion, not deleted.
        // Doing this first means nothing here touches the timer after fn has run.
        timer->deleteLater();
        fn();
    });
    timer->start(delay, true);
}

// Returns 0 when the call may go on, else the error code to answer, so a caller's "if (gate)"
// branch is the failure branch.
int LocalImSdk::initGate() const
{
    return m_initialized ? 0 : ImSdkCode::kSdkNotInitialized;
}

int LocalImSdk::loginGate() const
{
    if (!m_initialized)
        return ImSdkCode::kSdkNotInitialized;
    // The service is asked instead of trusting m_loginUser alone: if another session has taken
    // over, calls are refused even before endSession has cleared the local state.
    return m_service.isCurrentSession(this, m_loginUser) ? 0 : ImSdkCode::kNotLoggedIn;
}

// Ends the session from this side. Harmless without a login: the service is not called, and the
// rest finds nothing to clear. The service needs the user id, so it is told before the id is
// cleared.
void LocalImSdk::endLogin()
{
    if (!m_loginUser.isEmpty())
        m_service.logout(this, m_loginUser);
    m_loginUser.clear();
    dropUserSigTimer();
}

void LocalImSdk::dropUserSigTimer()
{
    // May run inside the timer's own timeout.
    if (m_userSigTimer) {
        m_userSigTimer->stop();
        m_userSigTimer->deleteLater();
        // Cleared so that a second drop does nothing and the next login starts with a fresh timer.
        m_userSigTimer = nullptr;
    }
}

// Ends the session locally after the service has stopped treating it as current, hence no logout
// call. The connection listener hears of it only when `kicked` is set; otherwise the state is
// cleared silently.
void LocalImSdk::endSession(bool kicked)
{
    if (m_loginUser.isEmpty() || m_service.isCurrentSession(this, m_loginUser))
        return; // logged out meanwhile, or logged in again
    // State is cleared before the listener is told, so a listener that calls back in finds the
    // session already over, and a login it starts is not wiped afterwards.
    m_loginUser.clear();
    dropUserSigTimer();
    if (kicked)
        m_listeners.dispatchConnection([](ImSdkConnectionListener &l) { l.onKickedOffline(); });
}

void LocalImSdk::onUserSigExpiryDue()
{
    if (m_loginUser.isEmpty())
        return;
    // The session ends before the listener hears of the expiry, for the same reason as in
    // endSession: a new login begun in the callback must survive.
    endLogin();
    m_listeners.dispatchConnection([](ImSdkConnectionListener &l) { l.onUserSigExpired(); });
}

QCoro::Task<ImSdkResult<bool>> LocalImSdk::initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener)
{
    return answer<bool>(QStringLiteral("initSdk"), [this, sdkAppId, listener]() -> ImSdkResult<bool> {
        // A refused app id leaves the earlier initialization, login and listener as they were.
        if (sdkAppId <= 0)
            return {ImSdkCode::kInvalidParameters, QStringLiteral("app id must be positive"), false};
        // A session belongs to one app id. Initializing with 5, logging in and initializing with 5
        // again keeps the login and only replaces the connection listener; initializing with 6
        // logs the user out first.
        if (m_initialized && m_sdkAppId != sdkAppId)
            endLogin();
        m_initialized = true;
        m_sdkAppId = sdkAppId;
        m_listeners.setConnection(listener);
        return {0, {}, true};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::unInitSdk()
{
    // There is no gate, so this succeeds even when the SDK was not initialized. The registered
    // listeners go too and have to be added again after the next initSdk.
    return answer<void>(QStringLiteral("unInitSdk"), [this]() -> ImSdkResult<void> {
        endLogin();
        m_initialized = false;
        m_sdkAppId = 0;
        m_listeners.clear();
        return {};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::login(const QString &userId, const QString &userSig)
{
    // Counted at the call and taken back when the work runs, so getLoginStatus can report
    // LoggingIn in between.
    ++m_pendingLogins;
    auto task = answer<void>(QStringLiteral("login"), [this, userId, userSig]() -> ImSdkResult<void> {
        --m_pendingLogins;
        if (const int gate = initGate())
            return localimsdk::gateFailure<void>(gate);
        if (!m_service.acceptsSdkAppId(m_sdkAppId))
            return {ImSdkCode::kSdkAppIdMismatch, QStringLiteral("app id does not match the service")};
        m_listeners.dispatchConnection([](ImSdkConnectionListener &l) { l.onConnecting(); });
        // Switching users ends the old session before the new login is tried, so if that login
        // fails nobody is logged in. Logging in again as the same user skips this step.
        if (!m_loginUser.isEmpty() && m_loginUser != userId)
            endLogin();
        const auto answered = m_service.login(this, userId, userSig);
        if (!answered.result.ok())
            return answered.result;
        m_loginUser = userId;
        // A repeated login brings its own expiry. Were the old timer left running, it would end
        // the new session at the old time.
        dropUserSigTimer();
        m_userSigTimer = m_clock.createTimer().release();
        m_userSigTimer->setParent(this);
        connect(m_userSigTimer, &ClockTimer::timeout, this, &LocalImSdk::onUserSigExpiryDue);
        // The time left is measured on the same clock that runs the timer: an expiry ten minutes
        // ahead gives 600000 ms.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(answered.userSigExpiresAt - m_clock.now());
        m_userSigTimer->start(remaining, true);
        // Told last, when user and timer are both in place, so a listener that logs out from the
        // callback finds a complete session to end.
        m_listeners.dispatchConnection([](ImSdkConnectionListener &l) { l.onConnectSuccess(); });
        return {};
    });
    return task;
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::logout()
{
    return answer<void>(QStringLiteral("logout"), [this]() -> ImSdkResult<void> {
        if (const int gate = initGate())
            return localimsdk::gateFailure<void>(gate);
        endLogin();
        return {};
    });
}

// Answers success in every state, even before initSdk. An existing session wins over a pending
// login, so logging in again while logged in still reads as LoggedIn.
QCoro::Task<ImSdkResult<int>> LocalImSdk::getLoginStatus()
{
    return answer<int>(QStringLiteral("getLoginStatus"), [this]() -> ImSdkResult<int> {
        if (!loginGate())
            return {0, {}, static_cast<int>(ImSdkLoginStatusCode::LoggedIn)};
        return {0, {}, static_cast<int>(m_pendingLogins > 0 ? ImSdkLoginStatusCode::LoggingIn : ImSdkLoginStatusCode::LoggedOut)};
    });
}

QCoro::Task<ImSdkResult<QString>> LocalImSdk::getLoginUser()
{
    return answer<QString>(QStringLiteral("getLoginUser"), [this]() -> ImSdkResult<QString> {
        // Without a current session the answer is an empty name with code 0, not an error.
        return {0, {}, loginGate() ? QString() : m_loginUser};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener)
{
    // Registered at once so that no push between the call and its answer is missed.
    const auto result = m_listeners.add(listener);
    return answer<void>(QStringLiteral("addAdvancedMessageListener"), [result]() { return result; });
}

// Removal takes effect during the call itself; only the answer comes through answer().
QCoro::Task<ImSdkResult<void>> LocalImSdk::removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener)
{
    m_listeners.remove(listener);
    return answer<void>(QStringLiteral("removeAdvancedMessageListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addConversationListener(ImSdkConversationListener *listener)
{
    // Registration happens before answer() is involved, so a script rule for this call changes
    // what the caller is told but not whether the listener is added. The other add and remove
    // calls work the same way.
    const auto result = m_listeners.add(listener);
    return answer<void>(QStringLiteral("addConversationListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeConversationListener(ImSdkConversationListener *listener)
{
    m_listeners.remove(listener);
    return answer<void>(QStringLiteral("removeConversationListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addGroupListener(ImSdkGroupListener *listener)
{
    const auto result = m_listeners.add(listener);
    return answer<void>(QStringLiteral("addGroupListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeGroupListener(ImSdkGroupListener *listener)
{
    m_listeners.remove(listener);
    return answer<void>(QStringLiteral("removeGroupListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addUserStatusListener(ImSdkUserStatusListener *listener)
{
    const auto result = m_listeners.add(listener);
    return answer<void>(QStringLiteral("addUserStatusListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeUserStatusListener(ImSdkUserStatusListener *listener)
{
    m_listeners.remove(listener);
    return answer<void>(QStringLiteral("removeUserStatusListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::setSelfInfo(const QString &nickName, const QString &faceUrl)
{
    return answer<void>(QStringLiteral("setSelfInfo"), [this, nickName, faceUrl]() -> ImSdkResult<void> {
        // The gate is checked when the work runs, not when the call is made, so a session that
        // ends during a scripted delay is noticed. m_loginUser is read at that moment too, while
        // the arguments are captured by value.
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.setSelfInfo(m_loginUser, nickName, faceUrl);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkUserFullInfo>>> LocalImSdk::getUsersInfo(const QStringList &userIds)
{
    return answer<QList<ImSdkUserFullInfo>>(QStringLiteral("getUsersInfo"), [this, userIds]() -> ImSdkResult<QList<ImSdkUserFullInfo>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkUserFullInfo>>(gate);
        // The lookup itself takes no user, so the gate is what ties it to a session.
        return {0, {}, m_service.usersInfo(userIds)};
    });
}

// The message, conversation, group and presence calls.

ImSdkResult<ImSdkMessageCreateResult> LocalImSdk::created(ImSdkMessage message)
{
    if (const int gate = initGate())
        return localimsdk::gateFailure<ImSdkMessageCreateResult>(gate);
    // One counter feeds both ids, and the object's address keeps local ids of two live SDK objects
    // apart. At address 0x7f00 the third message gets "lm-7f00-3" and creation id "create-3".
    const qint64 n = ++m_createCounter;
    message.localMsgId = QStringLiteral("lm-%1-%2").arg(reinterpret_cast<quintptr>(this), 0, 16).arg(n);
    message.sender = m_loginUser;
    message.isSelf = true;
    message.status = static_cast<int>(ImSdkMessageStatus::Sending);
    // Whole seconds, rounded down: 12999 ms gives 12.
    message.clientTime = m_clock.now().toMillis() / 1000;
    return {0, {}, {QStringLiteral("create-%1").arg(n), message}};
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createTextMessage(const QString &text)
{
    return createTextAtMessage(text, {});
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createTextAtMessage(const QString &text, const QStringList &atUserList)
{
    // The name follows the list, not the method called, so a mention call with an empty list obeys
    // the script rule for "createTextMessage".
    const QString call = atUserList.isEmpty() ? QStringLiteral("createTextMessage") : QStringLiteral("createTextAtMessage");
    return answer<ImSdkMessageCreateResult>(call, [this, text, atUserList]() {
        ImSdkMessage message;
        message.elemType = static_cast<int>(ImSdkElemType::Text);
        message.textElem = ImSdkTextElem{text};
        message.groupAtUserList = atUserList;
        return created(message);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createImageMessage(const QString &imagePath)
{
    return answer<ImSdkMessageCreateResult>(QStringLiteral("createImageMessage"), [this, imagePath]() -> ImSdkResult<ImSdkMessageCreateResult> {
        // False for a missing path and for a directory alike. The file is checked before created()
        // looks at the gate, so a bad path is reported even when the SDK is not initialized.
        if (!QFileInfo(imagePath).isFile())
            return {ImSdkCode::kFileNotFound, QStringLiteral("image not found"), {}};
        ImSdkMessage message;
        message.elemType = static_cast<int>(ImSdkElemType::Image);
        message.imageElem = ImSdkImageElem{imagePath, {}};
        return created(message);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createFileMessage(const QString &filePath, const QString &fileName)
{
    return answer<ImSdkMessageCreateResult>(QStringLiteral("createFileMessage"), [this, filePath, fileName]() -> ImSdkResult<ImSdkMessageCreateResult> {
        const QFileInfo info(filePath);
        if (!info.isFile())
            return {ImSdkCode::kFileNotFound, QStringLiteral("file not found"), {}};
        ImSdkMessage message;
        message.elemType = static_cast<int>(ImSdkElemType::File);
        // The initializers go by field position: path, uuid, fileName, url, localUrl, fileSize.
        // The name is the caller's and is not taken from the path; the size is that of the file at
        // creation, not at sending.
        message.fileElem = ImSdkFileElem{filePath, {}, fileName, {}, {}, info.size()};
        return created(message);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessage>> LocalImSdk::sendMessage(const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId)
{
    return answer<ImSdkMessage>(QStringLiteral("sendMessage"), [this, params, onMessageId]() -> ImSdkResult<ImSdkMessage> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<ImSdkMessage>(gate);
        auto result = m_service.send(m_loginUser, params);
        // A failed send returns here, so neither the id callback nor progress is reported for it.
        if (!result.ok())
            return result;
        // The caller's local id is put on the answer so that it can be matched with the created
        // message.
        result.data.localMsgId = params.message.localMsgId;
        // The id callback is the caller's code and may destroy this object; the guard keeps the
        // listeners from being touched after that.
        const QPointer<LocalImSdk> self(this);
        if (onMessageId)
            onMessageId(result.data.msgId);
        if (self && (result.data.imageElem || result.data.fileElem)) {
            const ImSdkMessage uploaded = result.data;
            // Progress is simulated once the send has already succeeded, and only for images and
            // files; a text message reports none.
            for (const int progress : {50, 100})
                m_listeners.dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onSendMessageProgress(uploaded, progress); });
        }
        return result;
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::revokeMessage(const ImSdkMessage &message)
{
    // Only the service's id is kept from the message, so it must be one that was sent; a merely
    // created message has an empty msgId.
    return answer<void>(QStringLiteral("revokeMessage"), [this, msgId = message.msgId]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.revoke(m_loginUser, msgId);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::deleteMessageFromLocalStorage(const ImSdkMessage &message)
{
    return answer<void>(QStringLiteral("deleteMessageFromLocalStorage"), [this, msgId = message.msgId]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        // Looked up for this user first, so an unknown id is answered with the service's error and
        // is not remembered.
        const auto found = m_service.messageFor(m_loginUser, msgId);
        if (!found.ok())
            return {found.code, found.desc};
        // The service is not asked to delete anything. The id is only noted here, and
        // getHistoryMessageList passes the set along with its query.
        m_locallyDeleted.insert(msgId);
        return {};
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> LocalImSdk::getHistoryMessageList(const ImSdkHistoryQuery &query)
{
    return answer<QList<ImSdkMessage>>(QStringLiteral("getHistoryMessageList"), [this, query]() -> ImSdkResult<QList<ImSdkMessage>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkMessage>>(gate);
        return m_service.history(m_loginUser, query, m_locallyDeleted);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessage>> LocalImSdk::getMessageOnlineUrl(const ImSdkMessage &message)
{
    return answer<ImSdkMessage>(QStringLiteral("getMessageOnlineUrl"), [this, msgId = message.msgId]() -> ImSdkResult<ImSdkMessage> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<ImSdkMessage>(gate);
        // Answers the service's current copy of the whole message, found by id; the other fields
        // of the passed message are ignored.
        return m_service.messageFor(m_loginUser, msgId);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::downloadMessage(
    const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress)
{
    return answer<void>(QStringLiteral("downloadMessage"), [this, msgId = message.msgId, targetPath, onProgress]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        const auto media = m_service.media(m_loginUser, msgId);
        auto found = m_service.messageFor(m_loginUser, msgId);
        // Both lookups must succeed: the bytes to write and the message to report. Whichever
        // fails, the answer is the same kMessageNotFound.
        if (!media.ok() || !found.ok())
            return {ImSdkCode::kMessageNotFound, QStringLiteral("no media")};
        QSaveFile file(targetPath);
        // The order matters: commit runs only after a full write. QSaveFile keeps the data in a
        // temporary file until then, so a failure on the way leaves an existing target as it was.
        if (targetPath.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(media.data) != media.data.size() || !file.commit())
            return {ImSdkCode::kFileNotFound, QStringLiteral("target not writable")};
        ImSdkMessage downloaded = found.data;
        // Only file and sound elements have a local URL. For an image the target path reaches the
        // caller through the final progress record alone.
        if (downloaded.fileElem)
            downloaded.fileElem->localUrl = targetPath;
        if (downloaded.soundElem)
            downloaded.soundElem->localUrl = targetPath;
        const qint64 total = media.data.size();
        if (onProgress) {
            // Both reports come after the file is in place. For 5 bytes they say 2 of 5, then 5 of
            // 5; for empty media both say 0 of 0, so isFinished is what marks the end. The path is
            // given only in the last one.
            onProgress(downloaded, {msgId, total / 2, total, false, {}});
            onProgress(downloaded, {msgId, total, total, true, targetPath});
        }
        return {};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::sendMessageReadReceipts(const QStringList &msgIds)
{
    return answer<void>(QStringLiteral("sendMessageReadReceipts"), [this, msgIds]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.sendReadReceipts(m_loginUser, msgIds);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> LocalImSdk::getMessageReadReceipts(const QStringList &msgIds)
{
    return answer<QList<ImSdkGroupReadReceipt>>(QStringLiteral("getMessageReadReceipts"), [this, msgIds]() -> ImSdkResult<QList<ImSdkGroupReadReceipt>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkGroupReadReceipt>>(gate);
        return m_service.readReceipts(m_loginUser, msgIds);
    });
}

QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> LocalImSdk::getGroupMessageReadMemberList(
    const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq)
{
    return answer<ImSdkGroupReadMemberPage>(QStringLiteral("getGroupMessageReadMemberList"),
        [this, msgId, filter, nextSeq]() -> ImSdkResult<ImSdkGroupReadMemberPage> {
            if (const int gate = loginGate())
                return localimsdk::gateFailure<ImSdkGroupReadMemberPage>(gate);
            // The answered page carries its own nextSeq and isFinished, which the caller uses to
            // ask for the following page.
            return m_service.readMembers(m_loginUser, msgId, filter, nextSeq);
        });
}

QCoro::Task<ImSdkResult<ImSdkConversationPage>> LocalImSdk::getConversationList(const QString &nextSeq)
{
    return answer<ImSdkConversationPage>(QStringLiteral("getConversationList"), [this, nextSeq]() -> ImSdkResult<ImSdkConversationPage> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<ImSdkConversationPage>(gate);
        return m_service.conversationPage(m_loginUser, nextSeq);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> LocalImSdk::deleteConversationList(const QStringList &conversationIds)
{
    return answer<QList<ImSdkConversationOperationResult>>(QStringLiteral("deleteConversationList"),
        [this, conversationIds]() -> ImSdkResult<QList<ImSdkConversationOperationResult>> {
            if (const int gate = loginGate())
                return localimsdk::gateFailure<QList<ImSdkConversationOperationResult>>(gate);
            // The answer has one code for the call and a list of results with their own codes, so
            // success of the call alone does not settle each conversation.
            return m_service.deleteConversations(m_loginUser, conversationIds);
        });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::pinConversation(const QString &conversationId, bool isPinned)
{
    return answer<void>(QStringLiteral("pinConversation"), [this, conversationId, isPinned]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.pinConversation(m_loginUser, conversationId, isPinned);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::cleanConversationUnreadMessageCount(const QString &conversationId)
{
    return answer<void>(QStringLiteral("cleanConversationUnreadMessageCount"), [this, conversationId]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.clearUnread(m_loginUser, conversationId);
    });
}

QCoro::Task<ImSdkResult<qint64>> LocalImSdk::getTotalUnreadMessageCount()
{
    return answer<qint64>(QStringLiteral("getTotalUnreadMessageCount"), [this]() -> ImSdkResult<qint64> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<qint64>(gate);
        // The total comes back as a plain number with no error of its own, so after the gate this
        // answers success.
        return {0, {}, m_service.totalUnread(m_loginUser)};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt)
{
    return answer<void>(QStringLiteral("setC2cReceiveMessageOpt"), [this, userIds, opt]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.setReceiveOpt(m_loginUser, userIds, opt);
    });
}

QCoro::Task<ImSdkResult<QString>> LocalImSdk::createGroup(const ImSdkCreateGroupParams &params)
{
    return answer<QString>(QStringLiteral("createGroup"), [this, params]() -> ImSdkResult<QString> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QString>(gate);
        // The answer is the group's id, which the caller needs when params left it empty for the
        // service to choose.
        return m_service.createGroup(m_loginUser, params);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::subscribeUserStatus(const QStringList &userIds)
{
    return answer<void>(QStringLiteral("subscribeUserStatus"), [this, userIds]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.subscribeStatus(m_loginUser, userIds, true);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::unsubscribeUserStatus(const QStringList &userIds)
{
    return answer<void>(QStringLiteral("unsubscribeUserStatus"), [this, userIds]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        // The same service call as subscribing, with the flag turned off.
        return m_service.subscribeStatus(m_loginUser, userIds, false);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> LocalImSdk::getUserStatus(const QStringList &userIds)
{
    return answer<QList<ImSdkUserStatus>>(QStringLiteral("getUserStatus"), [this, userIds]() -> ImSdkResult<QList<ImSdkUserStatus>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkUserStatus>>(gate);
        // Reads statuses by id alone; no subscription is checked here, only the login.
        return {0, {}, m_service.userStatus(userIds)};
    });
}
