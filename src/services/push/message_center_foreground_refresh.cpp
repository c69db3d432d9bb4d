/*
 * Runs the four message center steps so that callers share work already in progress. trigger() and
 * refreshBadge() each keep a Running record: the first caller creates it and starts a detached
 * run, later callers await the same completer. A full run goes through refreshBadge(), so it joins
 * a badge refresh that is already under way. Each run clears its own slot before completing the
 * record, so a caller resumed by it can start a new run.
 */
#include "services/push/message_center_foreground_refresh.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "utils/clock.h"

struct MessageCenterForegroundRefreshCoordinator::Running {
    Completer<void> done;
};

namespace {

QCoro::Task<void> stepIgnoringFailure(MessageCenterForegroundRefreshCoordinator::Step step)
{
    if (!step)
        co_return;
    try {
        auto running = step();
        co_await std::move(running);
    } catch (...) {
    }
}

} // namespace

MessageCenterForegroundRefreshCoordinator::MessageCenterForegroundRefreshCoordinator(
    std::function<bool()> canRefresh, Steps steps, Clock &clock)
    : m_canRefresh(std::move(canRefresh))
    , m_steps(std::move(steps))
    , m_clock(clock)
{
}

QCoro::Task<void> MessageCenterForegroundRefreshCoordinator::trigger()
{
    std::shared_ptr<Running> running = m_full;
    if (!running) {
        const Instant now = m_clock.now();
        // With a start at 0 s, a call at 29 s returns without refreshing and one at 30 s starts
        // again, provided the first run has ended. A refused call leaves m_lastStart alone, so it
        // does not push the next refresh back.
        if (m_disposed || !m_canRefresh() || (m_lastStart && now < *m_lastStart + kMinimumInterval))
            co_return;
        m_lastStart = now;
        running = m_full = std::make_shared<Running>();
        // May end before it returns: the refresh is awaited through its own record.
        fireAndForget(runFull(QPointer<MessageCenterForegroundRefreshCoordinator>(this), running), [](std::exception_ptr) {});
    }
    // From here on no member is touched, so a waiting caller does not depend on the coordinator
    // staying alive.
    const Completer<void> done = running->done;
    co_await done.future();
}

QCoro::Task<void> MessageCenterForegroundRefreshCoordinator::refreshBadge()
{
    std::shared_ptr<Running> running = m_badge;
    if (!running) {
        if (m_disposed || !m_canRefresh())
            co_return;
        running = m_badge = std::make_shared<Running>();
        fireAndForget(runBadge(QPointer<MessageCenterForegroundRefreshCoordinator>(this), running), [](std::exception_ptr) {});
    }
    const Completer<void> done = running->done;
    co_await done.future();
}

QCoro::Task<void> MessageCenterForegroundRefreshCoordinator::runBadge(
    QPointer<MessageCenterForegroundRefreshCoordinator> self, std::shared_ptr<Running> running)
{
    auto badge = stepIgnoringFailure(self->m_steps.badge);
    co_await std::move(badge);
    // The pointer is null if the coordinator was destroyed during the wait; the record is
    // completed either way, so that nobody waits on it forever.
    if (self && self->m_badge == running)
        self->m_badge.reset();
    running->done.complete();
}

QCoro::Task<void> MessageCenterForegroundRefreshCoordinator::runFull(
    QPointer<MessageCenterForegroundRefreshCoordinator> self, std::shared_ptr<Running> running)
{
    auto badge = self->refreshBadge();
    // A QCoro task starts running when it is called, so all four parts are under way before the
    // first wait and a slow one does not delay the start of the others.
    auto conversations = stepIgnoringFailure(self->m_steps.conversations);
    auto friends = stepIgnoringFailure(self->m_steps.friends);
    auto groups = stepIgnoringFailure(self->m_steps.groups);
    co_await std::move(badge);
    co_await std::move(conversations);
    co_await std::move(friends);
    co_await std::move(groups);
    if (self && self->m_full == running)
        self->m_full.reset();
    running->done.complete();
}
