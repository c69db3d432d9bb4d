#include "services/im/tencent_im_chat_client.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/im_presence_transport.h"
#include "services/im/tencent_im_model_mapper.h"
#include "services/im/tencent_im_sdk_listeners.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/clock.h"

#include <chrono>
#include <exception>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kImResetLogoutBound = 3s;
constexpr std::chrono::milliseconds kImResetUnInitBound = 5s;
const QLatin1StringView kImMockUserSigPrefix("mock_usersig_");

ImClientException tencentImClientFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// The task's outcome, or TimeoutError once `limit` has passed on the clock; the task runs on either way.
template<typename T>
QCoro::Task<T> tencentImBoundedByClock(QCoro::Task<T> task, Clock &clock, std::chrono::milliseconds limit)
{
    Completer<T> race;
    race.completeFrom(std::move(task));
    std::unique_ptr<ClockTimer> timer;
    if (!race.isCompleted()) {
        timer = clock.createTimer();
        QObject::connect(
            timer.get(), &ClockTimer::timeout, [race, limit]() mutable { race.fail(TimeoutError(limit)); });
        timer->start(limit, true);
    }
    auto outcome = race.future();
    co_return co_await std::move(outcome);
}

// Takes the listeners of a client destroyed without dispose() off the SDK and frees them once the SDK has let
// go of them. Every call is started before the first wait, so the SDK object is never touched after a wait
// (it may be gone by then; its pending answers then fail).
QCoro::Task<void> tencentImDetachOrphanedListeners(ImSdk &sdk, std::shared_ptr<TencentImSdkListenerSet> listeners)
{
    auto group = sdk.removeGroupListener(listeners->group.get());
    auto message = sdk.removeAdvancedMessageListener(listeners->message.get());
    auto conversation = sdk.removeConversationListener(listeners->conversation.get());
    auto unInit = sdk.unInitSdk(); // drops the connection listener
    try {
        co_await std::move(group);
        co_await std::move(message);
        co_await std::move(conversation);
        co_await std::move(unInit);
    } catch (...) {
        // The SDK went first: nothing can call the listeners any more.
    }
}

} // namespace

TencentImChatClient::TencentImChatClient(
    ImSdk &sdk, std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_clock(clock)
    , m_pushDiagnostics(_createPushDiagnostics(clock))
    , m_mapper(std::make_unique<TencentImModelMapper>(std::move(trustStore), clock))
    , m_uploadRegistry(_createUploadRegistry())
    , m_voiceDownloads(_createVoiceDownloads())
{
}

TencentImChatClient::~TencentImChatClient()
{
    if ((m_listenersAdded || m_sdkInitialized) && m_sdkListener) {
        auto listeners = std::make_shared<TencentImSdkListenerSet>();
        listeners->connection = std::move(m_sdkListener);
        listeners->message = std::move(m_messageListener);
        listeners->conversation = std::move(m_conversationListener);
        listeners->group = std::move(m_groupListener);
        fireAndForget(tencentImDetachOrphanedListeners(m_sdk, std::move(listeners)), [](std::exception_ptr) {});
    }
}

void TencentImChatClient::attachReadCache(std::shared_ptr<ChatReadCache> cache)
{
    m_readCache = std::move(cache);
}

// ---- guards ----

void TencentImChatClient::_ensureNotDisposed() const
{
    if (m_disposed)
        throw tencentImClientFailure(QStringLiteral("聊天服务已经释放"));
}

void TencentImChatClient::_ensureInitialized() const
{
    _ensureNotDisposed();
    if (!m_sdkInitialized || !m_loggedInUserId)
        throw tencentImClientFailure(QStringLiteral("聊天服务尚未连接"));
}

void TencentImChatClient::_ensureSameAccount(const QString &expectedImUserId, std::optional<qint64> epoch) const
{
    if (m_disposed || !m_loggedInUserId || *m_loggedInUserId != expectedImUserId
        || (epoch && *epoch != m_operationEpoch))
        throw tencentImClientFailure(QStringLiteral("聊天账号已切换，请重试"));
}

void TencentImChatClient::_ensureSameAccount(
    const QPointer<TencentImChatClient> &self, const QString &expectedImUserId, std::optional<qint64> epoch)
{
    if (!self)
        throw tencentImClientFailure(QStringLiteral("聊天账号已切换，请重试"));
    self->_ensureSameAccount(expectedImUserId, epoch);
}

ImClientException TencentImChatClient::_operationError(const QString &prefix, int code)
{
    const ImFailureKind kind = imFailureKindOfSdkCode(code);
    if (kind == ImFailureKind::CredentialExpired || kind == ImFailureKind::Configuration
        || kind == ImFailureKind::AccountRejected)
        _emitEvent(ImConnectionFailed { code, kind });
    return ImClientException(ImClientException::sdkErrorMessage(prefix, code), code, kind);
}

std::shared_ptr<ChatReadCache> TencentImChatClient::_identityReadCache() const
{
    if (m_readCache && m_readCacheEpoch && m_readCache->epoch() == *m_readCacheEpoch)
        return m_readCache;
    return nullptr;
}

QString TencentImChatClient::_providerConversationId(const ImConversationKey &key)
{
    const QString prefix = key.kind == ImConversationKind::Group ? QStringLiteral("group_") : QStringLiteral("c2c_");
    return prefix + key.targetId;
}

// ---- lifecycle ----

void TencentImChatClient::_forgetSdk()
{
    m_sdkInitialized = false;
    m_listenersAdded = false;
    m_sdkAppId.reset();
    m_loggedInUserId.reset();
    m_handleCache.clear();
}

void TencentImChatClient::_acceptLogin(const QString &imUserId, std::optional<qint64> readCacheEpoch)
{
    if (m_loggedInUserId != imUserId)
        m_groupReadReceiptSwitches.clear();
    m_loggedInUserId = imUserId;
    m_readCacheEpoch = readCacheEpoch;
    _emitState(ImConnectionState::Connected);
}

QCoro::Task<void> TencentImChatClient::initialize(ImSession session)
{
    QPointer<TencentImChatClient> self(this);
    const std::optional<qint64> readCacheEpoch
        = m_readCache ? std::optional<qint64>(m_readCache->epoch()) : std::nullopt;
    _ensureNotDisposed();
    const qint64 sdkEpoch = m_sdkEpoch;
    if (!session.isUsable())
        throw tencentImClientFailure(QStringLiteral("聊天会话信息不完整，请重新获取会话"));
    if (session.userSig.startsWith(kImMockUserSigPrefix))
        throw tencentImClientFailure(QStringLiteral("当前测试环境只提供 Mock UserSig，尚未配置真实腾讯 IM 测试应用"));

    _emitState(ImConnectionState::Connecting);

    if (m_sdkInitialized && m_sdkAppId != session.sdkAppId) {
        try {
            auto logout = m_sdk.logout();
            co_await std::move(logout);
            if (!self)
                co_return;
            auto unInit = m_sdk.unInitSdk();
            co_await std::move(unInit);
        } catch (...) {
            if (self && !self->_initializeStopped(sdkEpoch))
                self->m_handleCache.clear();
            throw;
        }
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        _forgetSdk();
    } else if (m_sdkInitialized && m_loggedInUserId && *m_loggedInUserId != session.imUserId) {
        auto logout = _logoutLoggedInUser();
        co_await std::move(logout);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
    }

    if (!m_sdkInitialized) {
        _ensureListenersBuilt();
        auto init = m_sdk.initSdk(session.sdkAppId, m_sdkListener.get());
        const ImSdkResult<bool> result = co_await std::move(init);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        if (!result.ok() || !result.data) {
            _emitState(ImConnectionState::Failed);
            throw _operationError(QStringLiteral("初始化聊天服务失败"), result.code);
        }
        m_sdkInitialized = true;
        m_sdkAppId = session.sdkAppId;
    }

    if (!m_listenersAdded) {
        _ensureListenersBuilt();
        auto addMessage = m_sdk.addAdvancedMessageListener(m_messageListener.get());
        co_await std::move(addMessage);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        auto addConversation = m_sdk.addConversationListener(m_conversationListener.get());
        co_await std::move(addConversation);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        auto addGroup = m_sdk.addGroupListener(m_groupListener.get());
        co_await std::move(addGroup);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        m_listenersAdded = true;
    }

    auto login = m_sdk.login(session.imUserId, session.userSig);
    const ImSdkResult<void> result = co_await std::move(login);
    if (!self || _initializeStopped(sdkEpoch))
        co_return;
    if (!result.ok()) {
        _emitState(ImConnectionState::Failed);
        throw ImClientException(ImClientException::sdkErrorMessage(QStringLiteral("登录聊天服务失败"), result.code),
            result.code, imFailureKindOfSdkCode(result.code));
    }
    _acceptLogin(session.imUserId, readCacheEpoch);
}

QCoro::Task<void> TencentImChatClient::reauthenticate(ImSession session)
{
    QPointer<TencentImChatClient> self(this);
    const std::optional<qint64> readCacheEpoch
        = m_readCache ? std::optional<qint64>(m_readCache->epoch()) : std::nullopt;
    _ensureNotDisposed();
    const qint64 sdkEpoch = m_sdkEpoch;
    if (!session.isUsable())
        throw tencentImClientFailure(QStringLiteral("聊天会话信息不完整，请重新获取会话"));

    if (m_sdkInitialized && m_sdkAppId == session.sdkAppId
        && (!m_loggedInUserId || *m_loggedInUserId == session.imUserId)) {
        _emitState(ImConnectionState::Connecting);
        auto login = m_sdk.login(session.imUserId, session.userSig);
        const ImSdkResult<void> result = co_await std::move(login);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        if (!result.ok()) {
            _emitState(ImConnectionState::Failed);
            throw ImClientException(
                ImClientException::sdkErrorMessage(QStringLiteral("刷新聊天登录状态失败"), result.code), result.code,
                imFailureKindOfSdkCode(result.code));
        }
        _acceptLogin(session.imUserId, readCacheEpoch);
        co_return;
    }
    auto full = initialize(std::move(session));
    co_await std::move(full);
}

QCoro::Task<void> TencentImChatClient::resetAndLogin(ImSession session)
{
    QPointer<TencentImChatClient> self(this);
    _ensureNotDisposed();
    ++m_operationEpoch;
    ++m_sdkEpoch;

    if (m_sdkInitialized) {
        try {
            auto logout = tencentImBoundedByClock(m_sdk.logout(), m_clock, kImResetLogoutBound);
            co_await std::move(logout);
        } catch (...) {
            // A logout that fails or hangs does not stop the reset.
        }
        if (!self)
            co_return;
    }

    std::exception_ptr unInitFailure;
    try {
        auto unInit = tencentImBoundedByClock(m_sdk.unInitSdk(), m_clock, kImResetUnInitBound);
        co_await std::move(unInit);
    } catch (...) {
        unInitFailure = std::current_exception();
    }
    if (!self)
        co_return;
    _forgetSdk();
    if (unInitFailure)
        std::rethrow_exception(unInitFailure);

    auto login = initialize(std::move(session));
    co_await std::move(login);
}

QCoro::Task<void> TencentImChatClient::_logoutLoggedInUser()
{
    QPointer<TencentImChatClient> self(this);
    ImSdkResult<void> result;
    try {
        auto logout = m_sdk.logout();
        result = co_await std::move(logout);
    } catch (...) {
        if (self)
            self->m_handleCache.clear();
        throw;
    }
    if (!self)
        co_return;
    if (!result.ok()) {
        m_handleCache.clear();
        throw ImClientException(ImClientException::sdkErrorMessage(QStringLiteral("退出聊天服务失败"), result.code),
            result.code, ImFailureKind::Transient);
    }
    m_loggedInUserId.reset();
    m_handleCache.clear();
}

QCoro::Task<void> TencentImChatClient::logout()
{
    QPointer<TencentImChatClient> self(this);
    ++m_operationEpoch;
    if (m_disposed || !m_sdkInitialized || !m_loggedInUserId)
        co_return;
    auto logout = _logoutLoggedInUser();
    co_await std::move(logout);
    if (self)
        _emitState(ImConnectionState::Disconnected);
}

QCoro::Task<ImSdkLoginStatus> TencentImChatClient::getLoginStatus()
{
    if (m_disposed || !m_sdkInitialized)
        co_return ImSdkLoginStatus::LoggedOut;
    try {
        auto status = m_sdk.getLoginStatus();
        const ImSdkResult<int> result = co_await std::move(status);
        if (!result.ok())
            co_return ImSdkLoginStatus::Unknown;
        switch (static_cast<ImSdkLoginStatusCode>(result.data)) {
        case ImSdkLoginStatusCode::LoggedIn:
            co_return ImSdkLoginStatus::LoggedIn;
        case ImSdkLoginStatusCode::LoggingIn:
            co_return ImSdkLoginStatus::LoggingIn;
        case ImSdkLoginStatusCode::LoggedOut:
            co_return ImSdkLoginStatus::LoggedOut;
        }
    } catch (...) {
        // Never fails: an SDK that throws has no known status.
    }
    co_return ImSdkLoginStatus::Unknown;
}

QCoro::Task<void> TencentImChatClient::dispose()
{
    if (m_disposed)
        co_return;
    QPointer<TencentImChatClient> self(this);
    m_disposed = true;
    std::exception_ptr failure;
    // A client destroyed while it waits here takes its listeners off the SDK itself: stop at once then.
    try {
        if (m_listenersAdded) {
            auto group = m_sdk.removeGroupListener(m_groupListener.get());
            co_await std::move(group);
            if (!self)
                co_return;
            auto message = m_sdk.removeAdvancedMessageListener(m_messageListener.get());
            co_await std::move(message);
            if (!self)
                co_return;
            auto conversation = m_sdk.removeConversationListener(m_conversationListener.get());
            co_await std::move(conversation);
            if (!self)
                co_return;
            m_listenersAdded = false;
        }
        if (m_sdkInitialized) {
            auto logout = m_sdk.logout();
            co_await std::move(logout);
            if (!self)
                co_return;
            auto unInit = m_sdk.unInitSdk();
            co_await std::move(unInit);
            if (!self)
                co_return;
            m_sdkInitialized = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_loggedInUserId.reset();
    m_sdkAppId.reset();
    m_handleCache.clear();
    m_statesClosed = true;
    m_eventsClosed = true;
    if (failure)
        std::rethrow_exception(failure);
}

std::unique_ptr<ImPresenceTransport> TencentImChatClient::openPresenceTransport()
{
    _ensureInitialized();
    return createImPresenceTransport(m_sdk);
}

// ---- emission ----

void TencentImChatClient::_emitState(ImConnectionState state)
{
    if (!m_disposed && !m_statesClosed)
        m_states.emit(state);
}

void TencentImChatClient::_emitEvent(const ImEvent &event)
{
    if (m_disposed)
        return;
    if (const auto cache = _identityReadCache())
        fireAndForget(cache->event(event), [](std::exception_ptr) {});
    if (!m_disposed && !m_eventsClosed)
        m_events.emit(event);
}
