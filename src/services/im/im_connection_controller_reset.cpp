// The hard reset of the chat SDK with a new ticket, the probe that decides after a transport failure whether the
// SDK will reconnect by itself, and the wait for the transport.

#include "services/im/im_connection_controller.h"

#include "api/client/api_exception.h"
#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_texts.h"
#include "services/im/im_connection_wait.h"
#include "services/im/im_preference_sync_trigger.h"
#include "utils/clock.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kImTransportPollInterval { 50 };
constexpr int kImProbeFailuresBeforeReset = 2;

} // namespace

QCoro::Task<void> ImConnectionController::hardResetAndLogin(qint64 generation)
{
    if (!isCurrent(generation) || !m_foreground)
        co_return;
    if (m_terminalFailure)
        throw *m_terminalFailure;
    if (m_pendingHardReset) {
        auto joined = m_pendingHardReset->wait();
        co_await std::move(joined);
        co_return;
    }
    const qint64 loginEpoch = ++m_loginEpoch;
    const quint64 run = ++m_pendingHardResetRun;
    SharedTask<void> reset(trackHardReset(boundedHardReset(generation, loginEpoch), run));
    if (!reset.isFinished())
        m_pendingHardReset = reset;
    auto joined = reset.wait();
    co_await std::move(joined);
}

QCoro::Task<void> ImConnectionController::trackHardReset(QCoro::Task<void> reset, quint64 run)
{
    const QPointer<ImConnectionController> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(reset);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_pendingHardResetRun == run)
        m_pendingHardReset.reset();
    if (failure)
        std::rethrow_exception(failure);
}

void ImConnectionController::hardResetSilently(qint64 generation)
{
    fireAndForget(hardResetAndLogin(generation), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::boundedHardReset(qint64 generation, qint64 loginEpoch)
{
    const QPointer<ImConnectionController> self(this);
    const std::chrono::milliseconds limit = m_waitBound;
    bool timedOut = false;
    try {
        auto reset = imBoundedWait(
            performHardResetAndLogin(generation, loginEpoch), m_clock, limit, QStringLiteral("IM SDK reset"));
        co_await std::move(reset);
    } catch (const TimeoutError &) {
        timedOut = true;
    }
    if (!timedOut)
        co_return;
    if (self && isCurrentAttempt(generation, loginEpoch)) {
        ++m_loginEpoch;
        logPhase(QStringLiteral("sdk_reset_timeout"), std::nullopt);
        setState(ImConnectionState::Reconnecting);
        scheduleRetry(true);
    }
    throw TimeoutError(limit, QStringLiteral("IM SDK reset"));
}

QCoro::Task<void> ImConnectionController::performHardResetAndLogin(qint64 generation, qint64 loginEpoch)
{
    const QPointer<ImConnectionController> self(this);
    if (!isCurrentAttempt(generation, loginEpoch))
        co_return;
    m_recoveryRequired = true;
    setState(ImConnectionState::Reconnecting);
    const auto stillOn = [this, &self, generation, loginEpoch] {
        return self && isCurrentAttempt(generation, loginEpoch) && m_foreground;
    };
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
        auto creating = repository->createSession(true);
        const ImSession ticket = co_await std::move(creating);
        if (!stillOn())
            co_return;
        beginPushBinding();
        m_pushCleanupPending = true;
        auto queued = serializeSdk([this, generation, loginEpoch, ticket] {
            return hardResetSteps(generation, loginEpoch, ticket);
        });
        co_await std::move(queued);
        if (!stillOn())
            co_return;
        setPushRecipient(ticket.imUserId);
        completePushBinding(ticket);
        m_session = ticket;
        m_prefetchedSession.reset();
        m_connectedGeneration = generation;
        m_recoveryRequired = false;
        m_transportProbeFailures = 0;
        m_retryAttempt = 0;
        cancelRetry();
        setState(ImConnectionState::Connected);
        scheduleSessionTimers(ticket, generation);
        syncNotificationPreferences(generation, ImPreferenceSyncTrigger::SdkReset);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        handleHardResetFailure(failure, generation, loginEpoch);
}

QCoro::Task<void> ImConnectionController::hardResetSteps(qint64 generation, qint64 loginEpoch, ImSession ticket)
{
    const QPointer<ImConnectionController> self(this);
    if (!self || !isCurrentAttempt(generation, loginEpoch))
        co_return;
    auto cleaning = cleanIdentity();
    co_await std::move(cleaning);
    if (!self || !isCurrentAttempt(generation, loginEpoch))
        co_return;
    auto binding = bindReadCache(ticket);
    co_await std::move(binding);
    if (!self || !isCurrentAttempt(generation, loginEpoch) || !m_foreground)
        co_return;
    if (!m_client)
        throw ImClientException(imConnectionTexts::serviceUnavailable(), std::nullopt, ImFailureKind::Configuration);
    const std::shared_ptr<ImChatClient> client = m_client;
    auto reset = imBoundedWait(client->resetAndLogin(ticket), m_clock, m_waitBound, QStringLiteral("IM SDK reset"));
    co_await std::move(reset);
}

void ImConnectionController::handleHardResetFailure(std::exception_ptr failure, qint64 generation, qint64 loginEpoch)
{
    if (!isCurrentAttempt(generation, loginEpoch))
        return; // a stale reset ends quietly
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &clientFailure) {
        logPhase(QStringLiteral("sdk_reset"), clientFailure.code());
        if (clientFailure.kind() == ImFailureKind::Transient || clientFailure.kind() == ImFailureKind::CredentialExpired) {
            setState(ImConnectionState::Reconnecting);
            scheduleRetry(true);
        } else {
            stopRecovery(clientFailure);
        }
        throw;
    } catch (const ApiException &apiFailure) {
        logPhase(QStringLiteral("sdk_reset_session"), apiFailure.code());
        if (apiFailure.type() == ApiExceptionType::unauthorized || apiFailure.code() == 40302) {
            stopRecovery(ImClientException(apiFailure.message(), std::nullopt, ImFailureKind::AccountRejected));
        } else {
            setState(ImConnectionState::Reconnecting);
            scheduleRetry(true);
        }
        throw;
    } catch (...) {
        logPhase(QStringLiteral("sdk_reset_unknown"), std::nullopt);
        setState(ImConnectionState::Reconnecting);
        scheduleRetry(true);
        throw ImClientException(imConnectionTexts::resetFailed(), std::nullopt, ImFailureKind::Transient);
    }
}

void ImConnectionController::inspectTransportFailure()
{
    const qint64 generation = m_generation;
    if (!isCurrent(generation) || !m_foreground)
        return;
    fireAndForget(runTransportProbe(generation), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::runTransportProbe(qint64 generation)
{
    const QPointer<ImConnectionController> self(this);
    auto asking = loginStatus();
    const ImSdkLoginStatus status = co_await std::move(asking);
    if (!self || !isCurrent(generation) || !m_foreground || m_terminalFailure)
        co_return;
    switch (status) {
    case ImSdkLoginStatus::LoggedOut:
        m_transportProbeFailures = 0;
        recoverSilently(true);
        break;
    case ImSdkLoginStatus::LoggedIn:
    case ImSdkLoginStatus::LoggingIn:
        m_transportProbeFailures = 0;
        setState(ImConnectionState::Reconnecting);
        break;
    case ImSdkLoginStatus::Unknown:
        ++m_transportProbeFailures;
        if (m_transportProbeFailures < kImProbeFailuresBeforeReset)
            scheduleRetry(false, true);
        else
            hardResetSilently(generation);
        break;
    }
}

QCoro::Task<ImSdkLoginStatus> ImConnectionController::loginStatus()
{
    if (!m_client)
        co_return ImSdkLoginStatus::Unknown;
    const std::shared_ptr<ImChatClient> client = m_client;
    try {
        auto asking = imBoundedWait(client->getLoginStatus(), m_clock, m_waitBound, QStringLiteral("IM login status"));
        co_return co_await std::move(asking);
    } catch (...) {
    }
    co_return ImSdkLoginStatus::Unknown;
}

QCoro::Task<void> ImConnectionController::waitForTransport(qint64 generation)
{
    const QPointer<ImConnectionController> self(this);
    const Instant deadline = m_clock.now() + m_waitBound;
    while (isCurrent(generation)) {
        if (m_terminalFailure)
            throw *m_terminalFailure;
        if (!m_foreground)
            throw ImClientException(imConnectionTexts::backToForeground(), std::nullopt, ImFailureKind::Unknown);
        if (m_pendingLogin) {
            auto pending = m_pendingLogin->wait();
            co_await std::move(pending);
            requireOwner(self);
        }
        if (!isCurrent(generation))
            break;
        if (m_terminalFailure)
            throw *m_terminalFailure;
        if (!m_foreground)
            throw ImClientException(imConnectionTexts::backToForeground(), std::nullopt, ImFailureKind::Unknown);
        if (state() == ImConnectionState::Connected && !m_recoveryRequired)
            co_return;
        if (m_clock.now() > deadline)
            throw TimeoutError(m_waitBound, QStringLiteral("IM transport"));
        Clock &clock = m_clock;
        auto pause = sleepFor(clock, kImTransportPollInterval);
        co_await std::move(pause);
        requireOwner(self);
    }
    throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
}
