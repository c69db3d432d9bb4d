// Retries and the session timers of the chat connection: the one scheduled retry, the ticket prefetch ahead of
// expiry and the forced re-login right after it.

#include "services/im/im_connection_controller.h"

#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "services/im/im_connection_wait.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QTimer>

#include <algorithm>
#include <array>

using namespace std::chrono_literals;

namespace {

// Schedules the delayed work of the connection: one retry at a time, a ticket prefetch before
// expiry and a new login just after it. Callbacks drop their own timer first, which frees the
// member for the next one, and test the current state before acting. A prefetched ticket waits in
// m_prefetchedSession until takeFreshPrefetchedSession hands it out or discards it.
constexpr std::array<std::chrono::seconds, 5> kImConnectionRetryDelays { 1s, 3s, 10s, 30s, 60s };
constexpr std::chrono::seconds kImPrefetchLead { 600 };
// Half of the lead: a ticket with 300 seconds or less left is not worth keeping as a replacement.
constexpr std::chrono::seconds kImPrefetchFreshMargin { 300 };
constexpr std::chrono::seconds kImReloginGrace { 1 };
constexpr std::chrono::seconds kImPrefetchRetryCap { 60 };

} // namespace

// Attempts 0 to 4 wait 1, 3, 10, 30 and 60 seconds. The clamp keeps higher numbers at 60, so
// attempt 7 does not read past the array.
std::chrono::seconds ImConnectionController::retryDelay(int attempt)
{
    return kImConnectionRetryDelays.at(static_cast<std::size_t>(std::clamp(attempt, 0, 4)));
}

std::unique_ptr<ClockTimer> ImConnectionController::startTimer(
    std::chrono::milliseconds delay, std::function<void()> fire)
{
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer();
    connect(timer.get(), &ClockTimer::timeout, this, std::move(fire));
    timer->start(delay, true);
    return timer;
}

void ImConnectionController::dropTimer(std::unique_ptr<ClockTimer> &timer)
{
    if (!timer)
        return;
    // release also empties the member, which scheduleRetry reads as "no retry waiting".
    timer->stop();
    // Called from the timer's own timeout too: it may not be deleted inside its emission.
    timer.release()->deleteLater();
}

// The first request wins: while a timer is waiting, later calls return and their arguments are not
// used. The attempt count rises when a retry is scheduled, not when it runs.
void ImConnectionController::scheduleRetry(bool forceRefresh, bool inspectOnly)
{
    if (!m_foreground || !isCurrent(m_generation) || m_terminalFailure || m_retryTimer
        || m_retryAttempt >= kMaxRetries)
        return;
    const qint64 token = ++m_retryToken;
    const std::chrono::seconds delay = retryDelay(m_retryAttempt);
    ++m_retryAttempt;
    const qint64 generation = m_generation;
    m_retryTimer = startTimer(delay, [this, token, generation, forceRefresh, inspectOnly] {
        // Dropped before the recovery starts, so that a failure there can schedule the next retry.
        dropTimer(m_retryTimer);
        if (token != m_retryToken || !m_foreground || !isCurrent(generation))
            return;
        if (inspectOnly)
            inspectTransportFailure();
        else
            recoverSilently(forceRefresh);
    });
}

void ImConnectionController::cancelRetry()
{
    // A callback that is already on its way carries the old token and ends without effect.
    ++m_retryToken;
    dropTimer(m_retryTimer);
}

void ImConnectionController::scheduleSessionTimers(const ImSession &ticket, qint64 generation)
{
    cancelSessionTimers();
    if (!ticket.expiresAt)
        return;
    if (!isCurrent(generation) || !m_foreground || m_terminalFailure)
        return;
    const Instant now = m_clock.now();
    // With 3600 seconds left, the prefetch starts after 3000 and the new login after 3601. With
    // 400 left, the prefetch delay would be -200, so it starts on the next pass of the event loop.
    const auto prefetchDelay = std::chrono::duration_cast<std::chrono::milliseconds>(
        (*ticket.expiresAt - kImPrefetchLead) - now);
    if (prefetchDelay > 0ms) {
        m_prefetchTimer = startTimer(prefetchDelay, [this, generation] {
            dropTimer(m_prefetchTimer);
            prefetchSession(generation);
        });
    } else {
        // This call is not held in m_prefetchTimer, so cancelSessionTimers does not stop it.
        // prefetchSession tests the conditions again for that reason.
        QTimer::singleShot(0, this, [this, generation] { prefetchSession(generation); });
    }
    const auto reloginDelay
        = std::chrono::duration_cast<std::chrono::milliseconds>((*ticket.expiresAt - now) + kImReloginGrace);
    if (reloginDelay > 0ms) {
        m_reloginTimer = startTimer(reloginDelay, [this] {
            dropTimer(m_reloginTimer);
            recoverSilently(true, true);
        });
    } else {
        // The ticket expired at least a second ago, so recovery starts at once.
        recoverSilently(true, true);
    }
}

// A prefetch that is already running goes on; runPrefetch decides itself whether its result still
// counts.
void ImConnectionController::cancelSessionTimers()
{
    dropTimer(m_prefetchTimer);
    dropTimer(m_reloginTimer);
}

void ImConnectionController::prefetchSession(qint64 generation)
{
    if (!m_foreground || !isCurrent(generation) || m_terminalFailure)
        return;
    const quint64 run = ++m_prefetchRun;
    SharedTask<void> prefetch(runPrefetch(generation, m_credentialEpoch, m_session, run));
    // A run that has already ended is not stored, or it would look like a running prefetch.
    if (!prefetch.isFinished())
        m_prefetch = prefetch;
}

QCoro::Task<void> ImConnectionController::runPrefetch(
    qint64 generation, qint64 credentialEpoch, std::optional<ImSession> held, quint64 run)
{
    const QPointer<ImConnectionController> self(this);
    bool failed = false;
    try {
        const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
        auto creating = repository->createSession(true);
        const ImSession ticket = co_await std::move(creating);
        if (!self)
            co_return;
        // The ticket is kept only if the session and the credentials are those the request began
        // with. Otherwise it may belong to a login that has since been replaced.
        if (isCurrent(generation) && heldTicketIs(held) && m_credentialEpoch == credentialEpoch && !m_terminalFailure
            && isFresh(ticket, kImPrefetchFreshMargin))
            m_prefetchedSession = ticket;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Retried only while the held ticket is valid; after that the re-login timer takes over.
    if (failed && isCurrent(generation) && m_foreground && !m_terminalFailure && heldTicketIs(held) && held
        && held->expiresAt && *held->expiresAt > m_clock.now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*held->expiresAt - m_clock.now());
        dropTimer(m_prefetchTimer);
        // With 200 seconds left the next try comes after 60; with 45 left it comes after 45.
        m_prefetchTimer = startTimer(std::min<std::chrono::milliseconds>(left, kImPrefetchRetryCap), [this, generation] {
            dropTimer(m_prefetchTimer);
            prefetchSession(generation);
        });
    }
    // A newer prefetch may have taken the slot during the wait, and its entry must stay.
    if (m_prefetchRun == run)
        m_prefetch.reset();
}

std::optional<ImSession> ImConnectionController::takeFreshPrefetchedSession()
{
    // The slot is emptied before the tests, so a ticket is handed out at most once and a rejected
    // one does not stay behind.
    const std::optional<ImSession> prefetched = std::exchange(m_prefetchedSession, std::nullopt);
    if (!isFresh(prefetched, kImPrefetchFreshMargin))
        return std::nullopt;
    // The ticket must match the held session in both app and user. Without a held session there is
    // nothing to compare, and a fresh ticket is accepted.
    if (m_session && (m_session->sdkAppId != prefetched->sdkAppId || m_session->imUserId != prefetched->imUserId))
        return std::nullopt;
    return prefetched;
}
