#include "platform/im/local_im_sdk.h"

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/local_im_sdk_answer.h"
#include "platform/im/local_im_service.h"
#include "utils/clock.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {

template<typename L> void localImDispatch(const QList<L *> &live, const std::function<void(L &)> &fn)
{
    // A listener removed by an earlier one in this round is not called.
    const QList<L *> snapshot = live;
    for (auto *listener : snapshot)
        if (live.contains(listener))
            fn(*listener);
}

template<typename L> ImSdkResult<void> localImAddListener(QList<L *> &listeners, L *listener)
{
    if (!listener)
        return {ImSdkCode::kInvalidParameters, QStringLiteral("no listener")};
    if (!listeners.contains(listener))
        listeners.append(listener);
    return {};
}

} // namespace

LocalImSdk::LocalImSdk(LocalImService &service, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_clock(clock)
{
}

LocalImSdk::~LocalImSdk()
{
    if (!m_loginUser.isEmpty())
        m_service.logout(this, m_loginUser);
}

void LocalImSdk::schedule(std::chrono::milliseconds delay, std::function<void()> fn)
{
    if (delay <= std::chrono::milliseconds(0)) {
        QTimer::singleShot(0, this, std::move(fn));
        return;
    }
    auto *timer = m_clock.createTimer().release();
    timer->setParent(this);
    connect(timer, &ClockTimer::timeout, this, [timer, fn = std::move(fn)]() {
        timer->deleteLater();
        fn();
    });
    timer->start(delay, true);
}

int LocalImSdk::initGate() const
{
    return m_initialized ? 0 : ImSdkCode::kSdkNotInitialized;
}

int LocalImSdk::loginGate() const
{
    if (!m_initialized)
        return ImSdkCode::kSdkNotInitialized;
    return m_service.isCurrentSession(this, m_loginUser) ? 0 : ImSdkCode::kNotLoggedIn;
}

void LocalImSdk::dispatchConnection(const std::function<void(ImSdkConnectionListener &)> &fn)
{
    if (m_connectionListener)
        fn(*m_connectionListener);
}

void LocalImSdk::dispatchMessage(const std::function<void(ImSdkAdvancedMessageListener &)> &fn)
{
    localImDispatch(m_messageListeners, fn);
}

void LocalImSdk::dispatchConversation(const std::function<void(ImSdkConversationListener &)> &fn)
{
    localImDispatch(m_conversationListeners, fn);
}

void LocalImSdk::dispatchGroup(const std::function<void(ImSdkGroupListener &)> &fn)
{
    localImDispatch(m_groupListeners, fn);
}

void LocalImSdk::dispatchUserStatus(const std::function<void(ImSdkUserStatusListener &)> &fn)
{
    localImDispatch(m_userStatusListeners, fn);
}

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
        m_userSigTimer = nullptr;
    }
}

void LocalImSdk::endSession(bool kicked)
{
    if (m_loginUser.isEmpty() || m_service.isCurrentSession(this, m_loginUser))
        return; // logged out meanwhile, or logged in again
    m_loginUser.clear();
    dropUserSigTimer();
    if (kicked)
        dispatchConnection([](ImSdkConnectionListener &l) { l.onKickedOffline(); });
}

void LocalImSdk::onUserSigExpiryDue()
{
    if (m_loginUser.isEmpty())
        return;
    endLogin();
    dispatchConnection([](ImSdkConnectionListener &l) { l.onUserSigExpired(); });
}

QCoro::Task<ImSdkResult<bool>> LocalImSdk::initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener)
{
    return answer<bool>(QStringLiteral("initSdk"), [this, sdkAppId, listener]() -> ImSdkResult<bool> {
        if (sdkAppId <= 0)
            return {ImSdkCode::kInvalidParameters, QStringLiteral("app id must be positive"), false};
        if (m_initialized && m_sdkAppId != sdkAppId)
            endLogin();
        m_initialized = true;
        m_sdkAppId = sdkAppId;
        m_connectionListener = listener;
        return {0, {}, true};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::unInitSdk()
{
    return answer<void>(QStringLiteral("unInitSdk"), [this]() -> ImSdkResult<void> {
        endLogin();
        m_initialized = false;
        m_sdkAppId = 0;
        m_connectionListener = nullptr;
        m_messageListeners.clear();
        m_conversationListeners.clear();
        m_groupListeners.clear();
        m_userStatusListeners.clear();
        return {};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::login(const QString &userId, const QString &userSig)
{
    ++m_pendingLogins;
    auto task = answer<void>(QStringLiteral("login"), [this, userId, userSig]() -> ImSdkResult<void> {
        --m_pendingLogins;
        if (const int gate = initGate())
            return localimsdk::gateFailure<void>(gate);
        if (!m_service.acceptsSdkAppId(m_sdkAppId))
            return {ImSdkCode::kSdkAppIdMismatch, QStringLiteral("app id does not match the service")};
        dispatchConnection([](ImSdkConnectionListener &l) { l.onConnecting(); });
        if (!m_loginUser.isEmpty() && m_loginUser != userId)
            endLogin();
        const auto answered = m_service.login(this, userId, userSig);
        if (!answered.result.ok())
            return answered.result;
        m_loginUser = userId;
        dropUserSigTimer();
        m_userSigTimer = m_clock.createTimer().release();
        m_userSigTimer->setParent(this);
        connect(m_userSigTimer, &ClockTimer::timeout, this, &LocalImSdk::onUserSigExpiryDue);
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(answered.userSigExpiresAt - m_clock.now());
        m_userSigTimer->start(remaining, true);
        dispatchConnection([](ImSdkConnectionListener &l) { l.onConnectSuccess(); });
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
        return {0, {}, loginGate() ? QString() : m_loginUser};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener)
{
    // Registered at once so that no push between the call and its answer is missed.
    const auto result = localImAddListener(m_messageListeners, listener);
    return answer<void>(QStringLiteral("addAdvancedMessageListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener)
{
    m_messageListeners.removeAll(listener);
    return answer<void>(QStringLiteral("removeAdvancedMessageListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addConversationListener(ImSdkConversationListener *listener)
{
    const auto result = localImAddListener(m_conversationListeners, listener);
    return answer<void>(QStringLiteral("addConversationListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeConversationListener(ImSdkConversationListener *listener)
{
    m_conversationListeners.removeAll(listener);
    return answer<void>(QStringLiteral("removeConversationListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addGroupListener(ImSdkGroupListener *listener)
{
    const auto result = localImAddListener(m_groupListeners, listener);
    return answer<void>(QStringLiteral("addGroupListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeGroupListener(ImSdkGroupListener *listener)
{
    m_groupListeners.removeAll(listener);
    return answer<void>(QStringLiteral("removeGroupListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::addUserStatusListener(ImSdkUserStatusListener *listener)
{
    const auto result = localImAddListener(m_userStatusListeners, listener);
    return answer<void>(QStringLiteral("addUserStatusListener"), [result]() { return result; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::removeUserStatusListener(ImSdkUserStatusListener *listener)
{
    m_userStatusListeners.removeAll(listener);
    return answer<void>(QStringLiteral("removeUserStatusListener"), []() { return ImSdkResult<void>{}; });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::setSelfInfo(const QString &nickName, const QString &faceUrl)
{
    return answer<void>(QStringLiteral("setSelfInfo"), [this, nickName, faceUrl]() -> ImSdkResult<void> {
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
        return {0, {}, m_service.usersInfo(userIds)};
    });
}
