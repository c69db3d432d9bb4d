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
#include "services/im/im_connection_texts.h"
#include "services/im/im_connection_wait.h"
#include "services/im/im_preference_sync_trigger.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QTimer>

namespace {

QCoro::Task<void> imConnectionNothingPending()
{
    co_return;
}

} // namespace

ImConnectionController::ImConnectionController(Ref ref)
    : StateHolder(ImConnectionState::Idle)
    , m_ref(ref)
    , m_client(ref.watch(imChatClientProvider))
    , m_clock(*ref.read(imConnectionClockProvider))
    , m_waitBound(ref.read(imConnectionWaitTimeoutProvider))
    , m_identityCleanup(imConnectionNothingPending())
{
    build();
}

ImConnectionController::~ImConnectionController()
{
    m_disposed = true;
    m_stateSubscription.disconnect();
    m_eventSubscription.disconnect();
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
        dropTimer(self->m_profileRetryTimer);
        self->syncOwnProfile();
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
            setPreferenceForeground(m_foreground);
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
    dropTimer(m_profileRetryTimer);
    ++m_generation;
    m_stateSubscription.disconnect();
    m_eventSubscription.disconnect();
    QObject::disconnect(m_resumeConnection);
    QObject::disconnect(m_backgroundConnection);
    cancelSessionTimers();
    cancelRetry();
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

bool ImConnectionController::isFresh(const std::optional<ImSession> &ticket, std::chrono::seconds margin) const
{
    return ticket && ticket->isUsable() && ticket->expiresAt && *ticket->expiresAt > m_clock.now() + margin;
}

bool ImConnectionController::heldTicketIs(const std::optional<ImSession> &ticket) const
{
    return m_session == ticket;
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
        ++m_generation;
        m_retryAttempt = 0;
        m_syncedProfileKey.reset();
        dropTimer(m_profileRetryTimer);
        ++m_loginEpoch;
        m_connectedGeneration = -1;
        m_session.reset();
        m_prefetchedSession.reset();
        m_terminalFailure.reset();
        m_recoveryRequired = false;
        m_sdkLogoutPending = true;
        m_pushCleanupPending = true;
        cancelSessionTimers();
        cancelRetry();
        setState(ImConnectionState::Disconnected);
        queueIdentityCleanup();
    }
    if (allowedNow && (accountChanged || !allowedBefore))
        ensureConnectedSilently();
}

void ImConnectionController::handleBarrierRaised()
{
    if (m_disposed)
        return;
    ++m_loginEpoch;
    m_sdkLogoutPending = true;
    m_pushCleanupPending = true;
    cancelRetry();
    cancelSessionTimers();
    dropTimer(m_profileRetryTimer);
    setState(ImConnectionState::Disconnected);
    setPushRecipient(std::nullopt);
}

void ImConnectionController::handleClientState(ImConnectionState clientState)
{
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    switch (clientState) {
    case ImConnectionState::Connected:
        if (m_connectedGeneration == m_generation && !m_pendingLogin && !m_recoveryRequired) {
            m_retryAttempt = 0;
            cancelRetry();
            setState(ImConnectionState::Connected);
            syncOwnProfile();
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
        m_prefetchedSession.reset();
        setState(ImConnectionState::Reconnecting);
        recoverSilently(true);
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
            recoverSilently(true);
            break;
        default:
            inspectTransportFailure();
            break;
        }
    }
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
    ++m_generation;
    ++m_loginEpoch;
    m_connectedGeneration = -1;
    m_session.reset();
    m_prefetchedSession.reset();
    m_sdkLogoutPending = true;
    m_pushCleanupPending = true;
    cancelSessionTimers();
    cancelRetry();
    setState(ImConnectionState::Disconnected);
    queueIdentityCleanup();
    auto cleaning = bounded(m_identityCleanup.wait(), QStringLiteral("IM disconnect"));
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
    if (heldTicketIs(start.ticket) && !m_pendingLogin)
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
                                    .arg(m_retryAttempt));
}

QCoro::Task<void> ImConnectionController::bounded(QCoro::Task<void> task, const QString &what)
{
    return imBoundedWait(std::move(task), m_clock, m_waitBound, what);
}
