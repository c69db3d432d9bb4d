/*
 * Takes the SDK through setup, login, relogin, reset, logout and disposal, and turns its callbacks
 * into published events. initialize() runs SDK setup, listener registration and login, and skips
 * what is already done; resetAndLogin() and, where a plain login is not enough, reauthenticate()
 * end in it. TencentImAccount holds the shared state, and the components for conversations,
 * history, sending, actions and media work on that same account. A lifecycle method that goes on
 * using the client after a wait first checks through a QPointer that it still exists.
 */
#include "services/im/tencent_im_chat_client.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/im_presence_transport.h"
#include "services/im/tencent_im_account.h"
#include "services/im/tencent_im_conversations.h"
#include "services/im/tencent_im_history.h"
#include "services/im/tencent_im_media_sources.h"
#include "services/im/tencent_im_message_actions.h"
#include "services/im/tencent_im_sender.h"
#include "services/im/tencent_im_model_mapper.h"
#include "services/im/tencent_im_sdk_listeners.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/clock.h"
#include "models/im/im_media_draft.h"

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
    // Whichever comes first settles the race: the task's own outcome or the timer's failure. A
    // task that is already finished needs no timer at all.
    Completer<T> race;
    race.completeFrom(std::move(task));
    std::unique_ptr<ClockTimer> timer;
    if (!race.isCompleted()) {
        timer = clock.createTimer();
        QObject::connect(
            timer.get(), &ClockTimer::timeout, [race, limit]() mutable { race.fail(TimeoutError(limit)); });
        timer->start(limit, true);
    }
    // The timer belongs to this coroutine, so it is destroyed as soon as the outcome has been
    // returned.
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

// Members are constructed in the order the class declares them, so m_account must be declared
// ahead of the components, which are given *m_account during construction.
TencentImChatClient::TencentImChatClient(
    ImSdk &sdk, std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_clock(clock)
    , m_account(std::make_unique<TencentImAccount>(sdk, std::move(trustStore), clock))
    , m_conversations(std::make_unique<TencentImConversations>(*m_account))
    , m_history(std::make_unique<TencentImHistory>(*m_account))
    , m_sender(std::make_unique<TencentImSender>(*m_account, clock))
    , m_actions(std::make_unique<TencentImMessageActions>(*m_account))
    , m_media(std::make_unique<TencentImMediaSources>(*m_account))
{
}

TencentImChatClient::~TencentImChatClient()
{
    // The SDK holds raw pointers to the listeners, so they must outlive this object while it may
    // still call them. Testing sdkInitialized() too covers a registration that stopped halfway,
    // where m_listenersAdded is still off. After a completed dispose() both are off and the
    // listeners simply go with the client.
    if ((m_listenersAdded || m_account->sdkInitialized()) && m_sdkListener) {
        auto listeners = std::make_shared<TencentImSdkListenerSet>();
        listeners->connection = std::move(m_sdkListener);
        listeners->message = std::move(m_messageListener);
        listeners->conversation = std::move(m_conversationListener);
        listeners->group = std::move(m_groupListener);
        fireAndForget(tencentImDetachOrphanedListeners(m_sdk, std::move(listeners)), [](std::exception_ptr) {});
    }
}

Broadcast<ImEvent> &TencentImChatClient::events()
{
    return m_account->events();
}

Broadcast<ImConnectionState> &TencentImChatClient::connectionStates()
{
    return m_account->states();
}

void TencentImChatClient::attachReadCache(std::shared_ptr<ChatReadCache> cache)
{
    m_account->attachReadCache(std::move(cache));
}

// ---- lifecycle ----

bool TencentImChatClient::_initializeStopped(qint64 sdkEpoch) const
{
    // resetAndLogin() raises m_sdkEpoch: a login attempt that began at epoch 0 stops after its
    // next wait once the epoch is 1. A logout() leaves this epoch alone and does not stop the
    // attempt.
    return m_account->isDisposed() || m_sdkEpoch != sdkEpoch;
}

// Forgets everything that held for the SDK instance just shut down. With m_listenersAdded off, the
// next initialize() registers the listeners again; the listener objects themselves stay and are
// reused.
void TencentImChatClient::_forgetSdk()
{
    m_account->setSdkInitialized(false);
    m_listenersAdded = false;
    m_sdkAppId.reset();
    m_account->setLoggedInUser(std::nullopt);
    m_account->handles().clear();
}

void TencentImChatClient::_acceptLogin(const QString &imUserId, std::optional<qint64> readCacheEpoch)
{
    // Has to run before acceptLogin(), which overwrites the id compared here. After a logout that
    // id is none, so even the same user's next login makes the sender forget its switches.
    if (m_account->loggedInUserId() != imUserId)
        m_sender->forgetReceiptSwitches();
    m_account->acceptLogin(imUserId, readCacheEpoch);
    _emitState(ImConnectionState::Connected);
}

QCoro::Task<void> TencentImChatClient::initialize(ImSession session)
{
    QPointer<TencentImChatClient> self(this);
    // Read before the first wait, so that it belongs to the moment the login began; _acceptLogin()
    // stores it only at the end.
    const std::optional<qint64> readCacheEpoch = m_account->readCacheEpoch();
    m_account->ensureNotDisposed();
    const qint64 sdkEpoch = m_sdkEpoch;
    // Both session checks come before Connecting is published, so a refused session leaves the
    // published state as it was.
    if (!session.isUsable())
        throw tencentImClientFailure(QStringLiteral("聊天会话信息不完整，请重新获取会话"));
    if (session.userSig.startsWith(kImMockUserSigPrefix))
        throw tencentImClientFailure(QStringLiteral("当前测试环境只提供 Mock UserSig，尚未配置真实腾讯 IM 测试应用"));

    _emitState(ImConnectionState::Connecting);

    // The app id is given to initSdk(), so a session of another app needs the running SDK shut
    // down first. _forgetSdk() then makes the steps below start from the beginning.
    if (m_account->sdkInitialized() && m_sdkAppId != session.sdkAppId) {
        try {
            auto logout = m_sdk.logout();
            co_await std::move(logout);
            if (!self)
                co_return;
            auto unInit = m_sdk.unInitSdk();
            co_await std::move(unInit);
        } catch (...) {
            // If a reset has taken over meanwhile, the handles may already belong to its login, so
            // this attempt leaves them alone.
            if (self && !self->_initializeStopped(sdkEpoch))
                self->m_account->handles().clear();
            throw;
        }
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        _forgetSdk();
    } else if (m_account->sdkInitialized() && m_account->loggedInUserId() && *m_account->loggedInUserId() != session.imUserId) {
        // The same app with another user needs only a logout. The SDK stays initialized and any
        // registered listeners stay in place, so the code goes on to the login.
        auto logout = _logoutLoggedInUser();
        co_await std::move(logout);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
    }

    if (!m_account->sdkInitialized()) {
        // The SDK gets a raw pointer to the connection listener, which must therefore exist before
        // initSdk() is called.
        _ensureListenersBuilt();
        auto init = m_sdk.initSdk(session.sdkAppId, m_sdkListener.get());
        const ImSdkResult<bool> result = co_await std::move(init);
        if (!self || _initializeStopped(sdkEpoch))
            co_return;
        // A result without an error code whose data is false is a failure as well.
        if (!result.ok() || !result.data) {
            _emitState(ImConnectionState::Failed);
            throw m_account->operationError(QStringLiteral("初始化聊天服务失败"), result.code);
        }
        m_account->setSdkInitialized(true);
        m_sdkAppId = session.sdkAppId;
    }

    // Kept apart from the initialized flag: if a registration throws, the SDK counts as
    // initialized but the listeners do not count as added, so the next initialize() skips the
    // setup and comes back to this step.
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
        // Set only after the third registration, as dispose() takes it to mean that all three
        // listeners are there to be removed.
        m_listenersAdded = true;
    }

    auto login = m_sdk.login(session.imUserId, session.userSig);
    const ImSdkResult<void> result = co_await std::move(login);
    if (!self || _initializeStopped(sdkEpoch))
        co_return;
    if (!result.ok()) {
        _emitState(ImConnectionState::Failed);
        // Built directly and not through operationError(), so a refused login publishes the Failed
        // state but no ImConnectionFailed event.
        throw ImClientException(ImClientException::sdkErrorMessage(QStringLiteral("登录聊天服务失败"), result.code),
            result.code, imFailureKindOfSdkCode(result.code));
    }
    _acceptLogin(session.imUserId, readCacheEpoch);
}

QCoro::Task<void> TencentImChatClient::reauthenticate(ImSession session)
{
    QPointer<TencentImChatClient> self(this);
    const std::optional<qint64> readCacheEpoch = m_account->readCacheEpoch();
    m_account->ensureNotDisposed();
    const qint64 sdkEpoch = m_sdkEpoch;
    if (!session.isUsable())
        throw tencentImClientFailure(QStringLiteral("聊天会话信息不完整，请重新获取会话"));

    // The short way is a login with the new userSig alone. It needs an initialized SDK of the same
    // app, with either nobody or this same user logged in; another app or user goes through
    // initialize(), which shuts down or logs out first.
    if (m_account->sdkInitialized() && m_sdkAppId == session.sdkAppId
        && (!m_account->loggedInUserId() || *m_account->loggedInUserId() == session.imUserId)) {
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
    // Nothing has been awaited on this path, so initialize() reads the same epochs again and
    // repeats the session check, adding its own test for a mock signature.
    auto full = initialize(std::move(session));
    co_await std::move(full);
}

QCoro::Task<void> TencentImChatClient::resetAndLogin(ImSession session)
{
    QPointer<TencentImChatClient> self(this);
    m_account->ensureNotDisposed();
    // Both epochs rise before the first wait. The operation epoch refuses operations still under
    // way that check it, and the SDK epoch stops a running initialize() or reauthenticate().
    m_account->advanceOperationEpoch();
    ++m_sdkEpoch;

    if (m_account->sdkInitialized()) {
        try {
            auto logout = tencentImBoundedByClock(m_sdk.logout(), m_clock, kImResetLogoutBound);
            co_await std::move(logout);
        } catch (...) {
            // A logout that fails or hangs does not stop the reset.
        }
        if (!self)
            co_return;
    }

    // A failed shutdown is held back until the state has been forgotten, then rethrown without
    // trying a login. If both bounds run out, 3 s for the logout and 5 s for this step, the reset
    // fails after about 8 s with a TimeoutError.
    std::exception_ptr unInitFailure;
    try {
        // Called even when the initialized flag is off: an initialize() overtaken while initSdk()
        // was running stops before it sets that flag, although the SDK may be up.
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

    // This initialize() reads the SDK epoch already raised above, so the reset does not stop its
    // own login.
    auto login = initialize(std::move(session));
    co_await std::move(login);
}

// Shared by logout() and by the change of user in initialize(). As long as the client exists, the
// handles are cleared on success and failure alike, but the user id is dropped only on success, so
// a failed logout can be tried again.
QCoro::Task<void> TencentImChatClient::_logoutLoggedInUser()
{
    QPointer<TencentImChatClient> self(this);
    ImSdkResult<void> result;
    try {
        auto logout = m_sdk.logout();
        result = co_await std::move(logout);
    } catch (...) {
        if (self)
            self->m_account->handles().clear();
        throw;
    }
    if (!self)
        co_return;
    if (!result.ok()) {
        m_account->handles().clear();
        // The kind is Transient whatever the code, unlike a failed login, whose kind is derived
        // from the code.
        throw ImClientException(ImClientException::sdkErrorMessage(QStringLiteral("退出聊天服务失败"), result.code),
            result.code, ImFailureKind::Transient);
    }
    m_account->setLoggedInUser(std::nullopt);
    m_account->handles().clear();
}

QCoro::Task<void> TencentImChatClient::logout()
{
    QPointer<TencentImChatClient> self(this);
    // Raised even when there is nobody to log out, so operations that check the epoch are refused
    // in that case too.
    m_account->advanceOperationEpoch();
    if (m_account->isDisposed() || !m_account->sdkInitialized() || !m_account->loggedInUserId())
        co_return;
    auto logout = _logoutLoggedInUser();
    co_await std::move(logout);
    // Reached only after a successful logout; a failed one throws above and publishes no
    // Disconnected.
    if (self)
        _emitState(ImConnectionState::Disconnected);
}

QCoro::Task<ImSdkLoginStatus> TencentImChatClient::getLoginStatus()
{
    if (m_account->isDisposed() || !m_account->sdkInitialized())
        co_return ImSdkLoginStatus::LoggedOut;
    try {
        // Nothing of the client is used after this wait, so there is no check that it still
        // exists.
        auto status = m_sdk.getLoginStatus();
        const ImSdkResult<int> result = co_await std::move(status);
        if (!result.ok())
            co_return ImSdkLoginStatus::Unknown;
        // A code that matches none of the three cases leaves the switch and ends in Unknown below.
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
    if (m_account->isDisposed())
        co_return;
    QPointer<TencentImChatClient> self(this);
    // Set before the first wait, so a second dispose() returns at once without waiting for this
    // one, a running initialize() stops after its next wait, and no further event or state goes
    // out, not even Disconnected.
    m_account->markDisposed();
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
            // Cleared only after all three removals. If one of them throws, the flag stays on and
            // the destructor tries to detach the listeners again.
            m_listenersAdded = false;
        }
        if (m_account->sdkInitialized()) {
            auto logout = m_sdk.logout();
            co_await std::move(logout);
            if (!self)
                co_return;
            auto unInit = m_sdk.unInitSdk();
            co_await std::move(unInit);
            if (!self)
                co_return;
            // Left on when the logout or the shutdown throws, which likewise makes the destructor
            // take another turn at unInitSdk().
            m_account->setSdkInitialized(false);
        }
    } catch (...) {
        // Kept for the end, so the user, the app id and the handles are cleared and the streams
        // closed even after a failure.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_account->setLoggedInUser(std::nullopt);
    m_sdkAppId.reset();
    m_account->handles().clear();
    m_account->closeStreams();
    if (failure)
        std::rethrow_exception(failure);
}

std::unique_ptr<ImPresenceTransport> TencentImChatClient::openPresenceTransport()
{
    // Throws unless the SDK is initialized and a user is logged in, so a transport cannot be
    // opened before the login or after a logout.
    m_account->ensureInitialized();
    return createImPresenceTransport(m_sdk);
}

// ---- emission and the SDK's callbacks ----

void TencentImChatClient::_emitState(ImConnectionState state)
{
    m_account->emitState(state);
}

void TencentImChatClient::_emitEvent(const ImEvent &event)
{
    m_account->emitEvent(event);
}

void TencentImChatClient::_emitMessageRecalled(const QString &messageId)
{
    m_account->emitMessageRecalled(messageId);
}

void TencentImChatClient::_onSendProgress(const ImSdkMessage &message, int progress)
{
    m_sender->reportProgress(message, progress);
}

// Each listener is built once and then kept across resets, so the raw pointers given to the SDK
// stay the same for every later registration and removal.
void TencentImChatClient::_ensureListenersBuilt()
{
    if (!m_sdkListener)
        m_sdkListener = std::make_unique<TencentImConnectionListener>(this);
    if (!m_messageListener)
        m_messageListener = std::make_unique<TencentImMessageListener>(this);
    if (!m_conversationListener)
        m_conversationListener = std::make_unique<TencentImConversationListener>(this);
    if (!m_groupListener)
        m_groupListener = std::make_unique<TencentImGroupListener>(this);
}

void TencentImChatClient::_onConnectFailed(int code)
{
    // The state is published before the event, so a subscriber that gets the failure code can
    // already have seen Failed.
    _emitState(ImConnectionState::Failed);
    _emitEvent(ImConnectionFailed { code, imFailureKindOfSdkCode(code) });
}

void TencentImChatClient::_emitMessage(const ImSdkMessage &message)
{
    // The test for a user also guards the dereference below. The id passed on is the one logged in
    // right now, so the account check inside mapAndRemember() holds.
    if (m_account->isDisposed() || !m_account->loggedInUserId() || !m_account->mapper().shouldIncludeMessage(message))
        return;
    const ImMessage mapped = m_account->mapAndRemember(message, *m_account->loggedInUserId());
    _emitEvent(ImMessageReceived { mapped });
}

void TencentImChatClient::_onC2cReadReceipts(const QList<ImSdkC2cReadReceipt> &receipts)
{
    if (m_account->isDisposed() || !m_account->loggedInUserId())
        return;
    // Each mapped receipt goes out as an event of its own; an empty result publishes nothing.
    for (const auto &receipt : m_account->mapper().c2cReadReceipts(receipts))
        _emitEvent(receipt);
}

void TencentImChatClient::_onGroupReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts)
{
    if (m_account->isDisposed() || !m_account->loggedInUserId())
        return;
    for (const auto &receipt : m_account->mapper().groupReadReceipts(receipts))
        _emitEvent(receipt);
}

void TencentImChatClient::_emitConversations(const QList<ImSdkConversation> &conversations)
{
    // Conversations the mapper accepts go out together in one event. The rejected ones are asked
    // only until one of them wants a sync: with two accepted and one such rejection, subscribers
    // get one update with two entries and then one sync request.
    QList<ImConversation> mapped;
    bool syncWanted = false;
    for (const auto &conversation : conversations) {
        if (auto record = m_account->mapper().conversation(conversation))
            mapped.append(std::move(*record));
        else if (!syncWanted)
            syncWanted = m_account->mapper().shouldRequestSyncAfterRejectedConversation(conversation);
    }
    if (!mapped.isEmpty())
        _emitEvent(ImConversationUpdated { mapped });
    if (syncWanted)
        _emitEvent(ImConversationSyncRequested {});
}

void TencentImChatClient::_emitDeletedConversations(const QStringList &conversationIds)
{
    QList<ImConversationKey> keys;
    // Ids that do not parse into a key are skipped, and if none is left no event is published.
    for (const auto &id : conversationIds) {
        if (auto key = TencentImModelMapper::conversationKeyFromProviderId(id))
            keys.append(*key);
    }
    if (!keys.isEmpty())
        _emitEvent(ImConversationsDeleted { keys });
}

void TencentImChatClient::_onMembersRemoved(const QString &groupId, const QList<ImSdkGroupMemberInfo> &members)
{
    if (!m_account->loggedInUserId())
        return;
    for (const auto &member : members) {
        // Only the removal of the logged-in user ends the access; for other members nothing is
        // published here. Returning at the first match gives one event even if the user is listed
        // twice.
        if (member.userId == *m_account->loggedInUserId()) {
            _endGroupAccess(groupId);
            return;
        }
    }
}

void TencentImChatClient::_endGroupAccess(const QString &groupId, bool dissolved)
{
    // The trimmed id is what gets published, and a blank one is dropped, so subscribers always
    // receive a usable group id.
    const QString trimmed = groupId.trimmed();
    if (!m_account->loggedInUserId() || m_account->isDisposed() || trimmed.isEmpty())
        return;
    _emitEvent(ImGroupAccessEnded { trimmed, dissolved });
}

// ---- the components ----

QCoro::Task<QList<ImConversation>> TencentImChatClient::loadConversations()
{
    // This and the forwarding methods below that return a task are not coroutines: they start the
    // component's task and hand it back as it is. They do no checks of their own, so a guard
    // against a missing login or a switched account has to sit in the component.
    return m_conversations->loadConversations();
}

QCoro::Task<void> TencentImChatClient::removeConversationFromList(ImConversationKey key)
{
    return m_conversations->removeConversationFromList(std::move(key));
}

QCoro::Task<ImLocalC2cCleanupResult> TencentImChatClient::cleanLocalC2cBefore(
    ImConversationKey key, Instant cutoff, std::optional<QString> cursor)
{
    return m_conversations->cleanLocalC2cBefore(std::move(key), cutoff, std::move(cursor));
}

QCoro::Task<void> TencentImChatClient::setC2cNotificationsEnabled(bool enabled, QString peerImUserId)
{
    return m_conversations->setC2cNotificationsEnabled(enabled, std::move(peerImUserId));
}

QCoro::Task<QHash<QString, bool>> TencentImChatClient::loadConversationPinStates()
{
    return m_conversations->loadConversationPinStates();
}

QCoro::Task<void> TencentImChatClient::setConversationPinned(ImConversationKey key, bool pinned)
{
    return m_conversations->setConversationPinned(std::move(key), pinned);
}

QCoro::Task<void> TencentImChatClient::updateSelfProfile(QString avatarUrl, QString nickname)
{
    return m_conversations->updateSelfProfile(std::move(avatarUrl), std::move(nickname));
}

QCoro::Task<QList<ImMessage>> TencentImChatClient::loadMessages(ImConversationKey key, qint64 limit)
{
    return m_history->loadMessages(std::move(key), limit);
}

QCoro::Task<ImHistoryPage> TencentImChatClient::loadHistoryPage(
    ImConversationKey key, std::optional<QString> beforeMessageId, qint64 limit)
{
    return m_history->loadHistoryPage(std::move(key), std::move(beforeMessageId), limit);
}

QCoro::Task<QList<ImMessage>> TencentImChatClient::loadGroupMessagesBySequence(
    ImConversationKey key, QList<qint64> sequences)
{
    return m_history->loadGroupMessagesBySequence(std::move(key), std::move(sequences));
}

QCoro::Task<ImMessage> TencentImChatClient::sendTrackedText(
    ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options)
{
    return m_sender->sendTrackedText(std::move(key), std::move(text), std::move(onUpdate), std::move(options));
}

QCoro::Task<ImMessage> TencentImChatClient::sendMedia(
    ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate)
{
    // The draft is passed on as a reference with no copy made here, while the key and the callback
    // are moved into the call.
    return m_sender->sendMedia(std::move(key), draft, std::move(onUpdate));
}

QCoro::Task<ImMessage> TencentImChatClient::sendImage(
    ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate)
{
    return m_sender->sendImage(std::move(key), std::move(source), std::move(onUpdate));
}

QCoro::Task<ImMessage> TencentImChatClient::sendFile(
    ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate)
{
    return m_sender->sendFile(std::move(key), std::move(source), std::move(onUpdate));
}

void TencentImChatClient::setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled)
{
    // The one forwarding call here without a task: it returns nothing to wait for, and the setting
    // goes straight to the sender.
    m_sender->setGroupReadReceiptsEnabled(std::move(providerGroupId), enabled);
}

QCoro::Task<void> TencentImChatClient::revokeMessage(ImMessage message)
{
    return m_actions->revokeMessage(std::move(message));
}

QCoro::Task<void> TencentImChatClient::deleteMessageLocally(ImMessage message)
{
    return m_actions->deleteMessageLocally(std::move(message));
}

QCoro::Task<void> TencentImChatClient::markConversationRead(ImConversationKey key)
{
    return m_actions->markConversationRead(std::move(key));
}

QCoro::Task<QList<ImGroupReadReceipt>> TencentImChatClient::loadGroupReadReceipts(QStringList messageIds)
{
    return m_actions->loadGroupReadReceipts(std::move(messageIds));
}

QCoro::Task<void> TencentImChatClient::reportGroupReadReceipts(QStringList messageIds)
{
    return m_actions->reportGroupReadReceipts(std::move(messageIds));
}

QCoro::Task<ImGroupReadMemberPage> TencentImChatClient::loadGroupReadMembers(
    ImMessage message, QString cursor, bool read)
{
    return m_actions->loadGroupReadMembers(std::move(message), std::move(cursor), read);
}

QCoro::Task<ImCreatedGroup> TencentImChatClient::createGroup(ImGroupCreationRequest request)
{
    return m_actions->createGroup(std::move(request));
}

QCoro::Task<ImFileContent> TencentImChatClient::resolveFileOpenSource(ImMessage message)
{
    return m_media->resolveFileOpenSource(std::move(message));
}

QCoro::Task<ImVoiceContent> TencentImChatClient::resolveVoicePlaybackSource(ImMessage message)
{
    return m_media->resolveVoicePlaybackSource(std::move(message));
}
