/*
 * Renews the session ticket around its expiry. schedule() derives two delays from the expiry: one
 * for fetching the next ticket early, one for asking the host to recover silently just after it. A
 * fetched ticket is stored only if the host's state still matches the one at the start of the
 * request, and takeFresh() hands it out at most once. cancel() drops the timers but leaves a
 * running fetch and a stored ticket alone.
 */
#include "services/im/im_session_timers.h"

#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "services/im/im_connection_host.h"
#include "services/im/im_connection_timer.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::seconds kImPrefetchLead { 600 };
constexpr std::chrono::seconds kImPrefetchFreshMargin { 300 };
constexpr std::chrono::seconds kImReloginGrace { 1 };
constexpr std::chrono::seconds kImPrefetchRetryCap { 60 };

} // namespace

ImSessionTimers::ImSessionTimers(ImConnectionHost &host, Ref ref, Clock &clock)
    : m_host(host)
    , m_ref(std::move(ref))
    , m_clock(clock)
{
}

ImSessionTimers::~ImSessionTimers() = default;

bool ImSessionTimers::isFresh(const std::optional<ImSession> &ticket, std::chrono::seconds margin, const Clock &clock)
{
    // A ticket without an expiry is not fresh, and the comparison is strict: with a margin of 300
    // s, exactly 300 s left is too little.
    return ticket && ticket->isUsable() && ticket->expiresAt && *ticket->expiresAt > clock.now() + margin;
}

void ImSessionTimers::schedule(const ImSession &ticket, qint64 generation)
{
    cancel();
    if (!ticket.expiresAt)
        return;
    if (!m_host.isCurrent(generation) || !m_host.inForeground() || m_host.terminalFailure())
        return;
    const Instant now = m_clock.now();
    // With 3600 s left, the prefetch starts after 3000 s and the recovery after 3601 s. With 500 s
    // left the prefetch delay is -100 s, so it is due at once.
    const auto prefetchDelay
        = std::chrono::duration_cast<std::chrono::milliseconds>((*ticket.expiresAt - kImPrefetchLead) - now);
    if (prefetchDelay > 0ms) {
        m_prefetchTimer = imConnectionTimer::start(m_clock, this, prefetchDelay, [this, generation] {
            // Dropped before the fetch starts, because a fetch that fails at once puts its retry
            // timer into the same member.
            imConnectionTimer::drop(m_prefetchTimer);
            prefetch(generation);
        });
    } else {
        // Goes through the event loop, so schedule() finishes first; prefetch() then checks the
        // generation again.
        QTimer::singleShot(0, this, [this, generation] { prefetch(generation); });
    }
    const auto reloginDelay
        = std::chrono::duration_cast<std::chrono::milliseconds>((*ticket.expiresAt - now) + kImReloginGrace);
    if (reloginDelay > 0ms) {
        m_reloginTimer = imConnectionTimer::start(m_clock, this, reloginDelay, [this] {
            imConnectionTimer::drop(m_reloginTimer);
            m_host.recoverSilently(true, true);
        });
    } else {
        m_host.recoverSilently(true, true);
    }
}

void ImSessionTimers::cancel()
{
    imConnectionTimer::drop(m_prefetchTimer);
    imConnectionTimer::drop(m_reloginTimer);
}

void ImSessionTimers::prefetch(qint64 generation)
{
    if (!m_host.inForeground() || !m_host.isCurrent(generation) || m_host.terminalFailure())
        return;
    const quint64 run = ++m_prefetchRun;
    SharedTask<void> prefetch(runPrefetch(generation, m_host.credentialEpoch(), m_host.heldTicket(), run));
    // A fetch that ended without suspending has already run its own reset, so storing it now would
    // leave a finished task behind.
    if (!prefetch.isFinished())
        m_prefetch = prefetch;
}

QCoro::Task<void> ImSessionTimers::runPrefetch(
    qint64 generation, qint64 credentialEpoch, std::optional<ImSession> held, quint64 run)
{
    const QPointer<ImSessionTimers> self(this);
    bool failed = false;
    try {
        const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
        auto creating = repository->createSession(true);
        const ImSession ticket = co_await std::move(creating);
        if (!self)
            co_return;
        // The account, the held ticket or the connection may have changed during the request; a
        // ticket fetched under the earlier state is then discarded.
        if (m_host.isCurrent(generation) && m_host.heldTicket() == held && m_host.credentialEpoch() == credentialEpoch
            && !m_host.terminalFailure() && isFresh(ticket, kImPrefetchFreshMargin, m_clock))
            m_prefetched = ticket;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && m_host.isCurrent(generation) && m_host.inForeground() && !m_host.terminalFailure()
        && m_host.heldTicket() == held && held && held->expiresAt && *held->expiresAt > m_clock.now()) {
        // Waits 60 s at most and not beyond the expiry: 600 s left gives 60 s, 45 s left gives 45
        // s. Once the held ticket has expired, no further retry is set.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*held->expiresAt - m_clock.now());
        imConnectionTimer::drop(m_prefetchTimer);
        m_prefetchTimer = imConnectionTimer::start(
            m_clock, this, std::min<std::chrono::milliseconds>(left, kImPrefetchRetryCap), [this, generation] {
                imConnectionTimer::drop(m_prefetchTimer);
                prefetch(generation);
            });
    }
    // An older run that ends late must not drop the handle of a newer one.
    if (m_prefetchRun == run)
        m_prefetch.reset();
}

std::optional<ImSession> ImSessionTimers::takeFresh()
{
    // Emptied before the checks, so a ticket rejected below is not offered again.
    const std::optional<ImSession> prefetched = std::exchange(m_prefetched, std::nullopt);
    if (!isFresh(prefetched, kImPrefetchFreshMargin, m_clock))
        return std::nullopt;
    const std::optional<ImSession> &held = m_host.heldTicket();
    // A ticket for another app or user is refused; with no held ticket there is nothing to compare
    // and it passes.
    if (held && (held->sdkAppId != prefetched->sdkAppId || held->imUserId != prefetched->imUserId))
        return std::nullopt;
    return prefetched;
}
