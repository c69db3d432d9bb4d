#include "services/im/im_connection_controller.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "managers/qn_user_providers.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_connection_push_side.h"
#include "services/im/im_connection_retry.h"
#include "services/im/im_connection_texts.h"
#include "services/im/im_connection_wait.h"
#include "services/im/im_own_profile_sync.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_sdk_identity.h"
#include "services/im/im_session_timers.h"
#include "services/im/im_transport_probe.h"
#include "utils/clock.h"

#include <QTimer>

ImConnectionController::ImConnectionController(Ref ref)
    : StateHolder(ImConnectionState::Idle)
    , m_ref(ref)
    , m_client(ref.watch(imChatClientProvider))
    , m_clock(*ref.read(imConnectionClockProvider))
    , m_waitBound(ref.read(imConnectionWaitTimeoutProvider))
    , m_push(std::make_unique<ImConnectionPushSide>(ref))
    , m_retry(std::make_unique<ImConnectionRetry>(host(), m_clock))
    , m_timers(std::make_unique<ImSessionTimers>(host(), ref, m_clock))
    , m_probe(std::make_unique<ImTransportProbe>(host(), *m_retry, m_client, m_clock, m_waitBound))
    , m_sdk(std::make_unique<ImSdkIdentity>(host(), m_client, ref, *m_push, m_clock, m_waitBound))
    , m_profile(std::make_unique<ImOwnProfileSync>(host(), ref, m_client, *m_sdk, m_clock))
{
    build();
}

ImConnectionController::~ImConnectionController()
{
    m_disposed = true;
    m_stateSubscription.disconnect();
    m_eventSubscription.disconnect();
}

bool ImConnectionController::holdsPrefetchedSession() const
{
    return m_timers->holdsPrefetched();
}

void ImConnectionController::build()
{
    const QPointer<ImConnectionController> self(this);
    m_ref.listen(sessionTerminationBarrierProvider, [self](const bool &raised) {
        if (self && raised)
            self->handleBarrierRaised();
    });
    m_ref.listen(qnCurrentUserProvider, [self](const std::optional<QNUser> &) {
        if (!self || self->m_disposed)
            return;
        self->m_profile->cancelRetry();
        self->m_profile->sync();
    });
    if (m_client) {
        m_stateSubscription = m_client->connectionStates().subscribe(
            this, [this](const ImConnectionState &state) { handleClientState(state); });
        m_eventSubscription
            = m_client->events().subscribe(this, [this](const ImEvent &event) { handleClientEvent(event); });
    }
    AppForeground &lifecycle = AppForeground::instance();
    m_foreground = lifecycle.isInForeground();
    m_resumeConnection = connect(&lifecycle, &AppForeground::resumed, this, [this] {
        fireAndForget(recoverOnForeground(), [](std::exception_ptr) {});
    });
    m_backgroundConnection = connect(&lifecycle, &AppForeground::wentToBackground, this, [this] { pauseRecovery(); });
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed)
            m_push->setForeground(m_foreground);
    });
    m_ref.listen(sessionStoreProvider, [self](const std::optional<SessionState> &previous, const SessionState &next) {
        if (self)
            self->handleSessionChange(previous, next);
    });
    m_ref.onDispose([self] {
        if (self)
            self->dispose();
    });
    if (mayConnect(m_ref.read(sessionStoreProvider))) {
        QTimer::singleShot(0, this, [this] {
            if (!m_disposed)
                ensureConnectedSilently();
        });
    }
}

void ImConnectionController::dispose()
{
    m_disposed = true;
    m_profile->cancelRetry();
    ++m_generation;
    m_stateSubscription.disconnect();
    m_eventSubscription.disconnect();
    QObject::disconnect(m_resumeConnection);
    QObject::disconnect(m_backgroundConnection);
    m_timers->cancel();
    m_retry->cancel();
}

bool ImConnectionController::mayConnect(const SessionState &state) const
{
    if (m_ref.read(sessionTerminationBarrierProvider))
        return false;
    return state.isAuthenticated() && state.nextStep != QStringLiteral("complete_profile");
}

bool ImConnectionController::isCurrent(qint64 generation) const
{
    return !m_disposed && generation == m_generation && m_ref.mounted() && mayConnect(m_ref.read(sessionStoreProvider));
}

bool ImConnectionController::isCurrentAttempt(qint64 generation, qint64 loginEpoch) const
{
    return isCurrent(generation) && loginEpoch == m_loginEpoch;
}

bool ImConnectionController::isSettled() const
{
    return state() == ImConnectionState::Connected && !m_recoveryRequired;
}

bool ImConnectionController::isFresh(const std::optional<ImSession> &ticket, std::chrono::seconds margin) const
{
    return ImSessionTimers::isFresh(ticket, margin, m_clock);
}

void ImConnectionController::requireOwner(const QPointer<ImConnectionController> &self)
{
    if (!self)
        throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
}

void ImConnectionController::requireAvailable(qint64 generation) const
{
    if (!isCurrent(generation))
        throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
    if (m_terminalFailure)
        throw *m_terminalFailure;
    if (!m_foreground)
        throw ImClientException(imConnectionTexts::backToForeground(), std::nullopt, ImFailureKind::Unknown);
}

void ImConnectionController::dropIdentity()
{
    ++m_generation;
    ++m_loginEpoch;
    m_connectedGeneration = -1;
    m_session.reset();
    m_timers->dropPrefetched();
    m_sdk->requireLogout();
    m_timers->cancel();
    m_retry->cancel();
    setState(ImConnectionState::Disconnected);
    m_sdk->queueCleanup();
}

void ImConnectionController::handleSessionChange(const std::optional<SessionState> &previous, const SessionState &next)
{
    if (m_disposed)
        return;
    const bool allowedBefore = previous && mayConnect(*previous);
    const bool allowedNow = mayConnect(next);
    const bool accountChanged = !previous || imConnectionAccountKey(previous) != imConnectionAccountKey(next)
        || previous->generation != next.generation;
    if (accountChanged || allowedBefore != allowedNow) {
        if (next.isAuthenticated() && accountChanged)
            m_ref.read(sessionKickedOutNoticeProvider.notifier())->set(std::nullopt);
        m_retry->resetAttempts();
        m_profile->forgetSynced();
        m_profile->cancelRetry();
        m_terminalFailure.reset();
        m_recoveryRequired = false;
        dropIdentity();
    }
    if (allowedNow && (accountChanged || !allowedBefore))
        ensureConnectedSilently();
}

void ImConnectionController::handleBarrierRaised()
{
    if (m_disposed)
        return;
    ++m_loginEpoch;
    m_sdk->requireLogout();
    m_retry->cancel();
    m_timers->cancel();
    m_profile->cancelRetry();
    setState(ImConnectionState::Disconnected);
    m_push->setRecipient(std::nullopt);
}

void ImConnectionController::handleClientState(ImConnectionState clientState)
{
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    switch (clientState) {
    case ImConnectionState::Connected:
        if (m_connectedGeneration == m_generation && !m_pendingLogin && !m_recoveryRequired) {
            m_retry->resetAttempts();
            m_retry->cancel();
            setState(ImConnectionState::Connected);
            m_profile->sync();
            syncNotificationPreferences(m_generation, ImPreferenceSyncTrigger::Connected);
        }
        return;
    case ImConnectionState::Connecting:
        if (m_connectedGeneration == m_generation) {
            setState(ImConnectionState::Reconnecting);
            return;
        }
        break;
    case ImConnectionState::Failed:
        if (m_session) {
            setState(ImConnectionState::Reconnecting);
            return;
        }
        break;
    default:
        break;
    }
    setState(clientState);
}

void ImConnectionController::handleClientEvent(const ImEvent &event)
{
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    if (std::holds_alternative<ImSessionExpired>(event)) {
        ++m_credentialEpoch;
        m_recoveryRequired = true;
        setState(ImConnectionState::Reconnecting);
        recoverSilently(true, true);
    } else if (std::holds_alternative<ImSessionKickedOut>(event)) {
        const qint64 sessionGeneration = m_ref.read(sessionStoreProvider).generation;
        m_ref.read(sessionKickedOutNoticeProvider.notifier())->set(sessionGeneration);
        ++m_credentialEpoch;
        m_recoveryRequired = true;
        m_timers->dropPrefetched();
        setState(ImConnectionState::Reconnecting);
        recoverSilently(true, false);
    } else if (const auto *failed = std::get_if<ImConnectionFailed>(&event)) {
        switch (failed->kind) {
        case ImFailureKind::Configuration:
        case ImFailureKind::AccountRejected:
            stopRecovery(ImClientException(imConnectionTexts::serviceUnavailable(), failed->code, failed->kind));
            break;
        case ImFailureKind::CredentialExpired:
            ++m_credentialEpoch;
            m_recoveryRequired = true;
            setState(ImConnectionState::Reconnecting);
            recoverSilently(true, false);
            break;
        default:
            inspectTransportFailure();
            break;
        }
    }
}

void ImConnectionController::inspectTransportFailure()
{
    m_probe->inspect();
}

QCoro::Task<void> ImConnectionController::ensureConnected()
{
    const qint64 generation = m_generation;
    requireAvailable(generation);
    const QPointer<ImConnectionController> self(this);
    try {
        auto ready = bounded(ensureReady(generation), QStringLiteral("IM connection"));
        co_await std::move(ready);
    } catch (const TimeoutError &) {
        throw ImClientException(imConnectionTexts::notRecovered(), std::nullopt, ImFailureKind::Transient);
    } catch (const ApiException &failure) {
        const bool rejected = failure.type() == ApiExceptionType::unauthorized || failure.code() == 40302;
        throw ImClientException(
            failure.message(), std::nullopt, rejected ? ImFailureKind::AccountRejected : ImFailureKind::Transient);
    }
    requireOwner(self);
    requireAvailable(generation);
}

void ImConnectionController::ensureConnectedSilently()
{
    fireAndForget(ensureConnected(), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::disconnect()
{
    dropIdentity();
    auto cleaning = bounded(m_sdk->lastCleanup(), QStringLiteral("IM disconnect"));
    co_await std::move(cleaning);
}

QCoro::Task<ImConnectionController::ReadStart> ImConnectionController::beginRead()
{
    const QPointer<ImConnectionController> self(this);
    const qint64 generation = m_generation;
    auto connecting = ensureConnected();
    co_await std::move(connecting);
    requireOwner(self);
    requireAvailable(generation);
    co_return ReadStart { generation, m_session };
}

QCoro::Task<void> ImConnectionController::prepareReadRetry(ReadStart start, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &clientFailure) {
        if (clientFailure.kind() != ImFailureKind::CredentialExpired)
            throw;
    }
    const QPointer<ImConnectionController> self(this);
    if (m_session == start.ticket && !m_pendingLogin)
        m_recoveryRequired = true;
    auto connecting = ensureConnected();
    co_await std::move(connecting);
    requireOwner(self);
    requireAvailable(start.generation);
}

void ImConnectionController::logPhase(const QString &phase, std::optional<qint64> code) const
{
    NamedLog::imRecovery().line(QStringLiteral("phase=%1 code=%2 generation=%3 attempt=%4")
                                    .arg(phase)
                                    .arg(code.value_or(0))
                                    .arg(m_generation)
                                    .arg(m_retry->attempt()));
}

QCoro::Task<void> ImConnectionController::bounded(QCoro::Task<void> task, const QString &what)
{
    return imBoundedWait(std::move(task), m_clock, m_waitBound, what);
}
