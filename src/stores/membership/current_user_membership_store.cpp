/*
 * Keeps one session's membership current through a status task and a table of keyed resource
 * tasks. refresh() starts or joins a status read, and refreshFrom() waits for it, plans the next
 * boundary read and publishes the snapshot. Apart from that, the task's listener compares statuses
 * and re-reads the related resources on a change. Coroutines that outlast a suspension hold the
 * store through a QPointer and check it again, since it may be gone by then. After dispose()
 * nothing more is published.
 */
#include "stores/membership/current_user_membership_store.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "async/fire_and_forget.h"
#include "async/ignoring_failure.h"
#include "stores/membership/same_membership.h"
#include "utils/clock_timer.h"

namespace {

// Drops the value, so reads of different value types fit into one list of void tasks.
QCoro::Task<void> discardMembershipValue(QCoro::Task<MembershipRefreshTaskBase::Value> reading)
{
    (void)co_await std::move(reading);
}

} // namespace

CurrentUserMembershipStore::CurrentUserMembershipStore(std::function<bool()> isCurrent, StatusLoad load, Clock &clock)
    : m_isCurrent(std::move(isCurrent))
    , m_clock(&clock)
{
    m_membership = std::make_unique<MembershipRefreshTask<MembershipStatus>>(
        taskIsCurrent(), std::move(load), MembershipRefreshTask<MembershipStatus>::TypedMaxAge {}, &sameMembership, clock);
    m_statusListener = m_membership->addListener([this] { onStatusChanged(); });
}

CurrentUserMembershipStore::~CurrentUserMembershipStore()
{
    dispose();
}

// A store built without an isCurrent function counts as not live.
bool CurrentUserMembershipStore::live() const
{
    return !m_disposed && m_isCurrent && m_isCurrent();
}

std::function<bool()> CurrentUserMembershipStore::taskIsCurrent() const
{
    // The tasks are disposed with the store, and ask this only while they are not.
    return [this] { return live(); };
}

void CurrentUserMembershipStore::notify()
{
    if (!m_disposed)
        setState(CurrentUserMembershipSnapshot { m_membership->value(), m_membership->valid(), m_membership->error(), readDenied() });
}

// A first or changed status is remembered and re-reads the related resources; an equal one is just
// published. A missing value leaves m_lastStatus as it is.
void CurrentUserMembershipStore::onStatusChanged()
{
    const std::shared_ptr<const MembershipStatus> value = m_membership->value();
    if (value) {
        if (m_lastStatus && sameMembership(*m_lastStatus, *value)) {
            notify();
            return;
        }
        m_lastStatus = *value;
        refreshRelated();
    }
    notify();
}

QCoro::Task<void> CurrentUserMembershipStore::refresh(bool force, bool afterEvent)
{
    // Sampled before read(), so a call that joins a running read does not announce a second start.
    const bool wasReading = m_membership->reading();
    auto reading = m_membership->read(force, afterEvent);
    if (!wasReading && m_membership->reading())
        Q_EMIT statusReadStarted();
    return refreshFrom(QPointer(this), std::move(reading));
}

QCoro::Task<void> CurrentUserMembershipStore::refreshFrom(
    QPointer<CurrentUserMembershipStore> self, QCoro::Task<MembershipStatus> reading)
{
    std::exception_ptr failure;
    std::optional<MembershipStatus> status;
    try {
        status.emplace(co_await std::move(reading));
    } catch (...) {
        failure = std::current_exception();
    }
    // The store is gone or its session is over: the caller still gets the failure, but no state is
    // touched.
    if (!self || !self->live()) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (!failure) {
        self->scheduleBoundary(*status);
        self->notify();
        co_return;
    }
    // The pointers are equal only for the same exception object, so a denial that a later read has
    // replaced does not wipe the newer result. The value is dropped before notify(), so the
    // snapshot no longer carries it.
    if (self->readDenied() && self->m_membership->error() == failure) {
        self->m_membership->dropValueQuietly();
        self->m_lastStatus.reset();
        self->cancelBoundary();
    }
    self->notify();
    std::rethrow_exception(failure);
}

// A key nobody has registered is skipped. With collect the caller awaits the read; without it the
// read runs on its own. Its failure is ignored either way.
void CurrentUserMembershipStore::startRefresher(const QString &key, bool afterEvent, std::vector<QCoro::Task<void>> *collect)
{
    const auto found = m_resources.constFind(key);
    if (found == m_resources.constEnd())
        return;
    auto running = ignoringFailure(discardMembershipValue(found->task->readValue(true, afterEvent)));
    if (collect)
        collect->push_back(std::move(running));
    else
        fireAndForget(std::move(running));
}

QCoro::Task<void> CurrentUserMembershipStore::refreshVisible()
{
    if (m_visibleRefresh)
        return m_visibleRefresh->wait();
    // Numbered before runVisible() is called, because a QCoro task starts at once and reads the
    // number in its first step.
    const quint64 run = ++m_visibleRun;
    SharedTask<void> shared(runVisible(QPointer(this)));
    // A run that ended at once (the session is over) has nothing to join.
    if (!shared.isFinished() && run == m_visibleRun)
        m_visibleRefresh.emplace(shared);
    return shared.wait();
}

QCoro::Task<void> CurrentUserMembershipStore::runVisible(QPointer<CurrentUserMembershipStore> self)
{
    const quint64 run = self->m_visibleRun;
    std::vector<QCoro::Task<void>> pending;
    // Runs alongside the status read, while the two below wait until the status is in.
    self->startRefresher(QStringLiteral("capabilities"), false, &pending);
    auto status = ignoringFailure(self->refresh());
    co_await std::move(status);
    if (self && !self->m_disposed) {
        self->startRefresher(QStringLiteral("benefits"), false, &pending);
        self->startRefresher(QStringLiteral("public"), false, &pending);
    }
    // Awaited even when the store has gone, so the joined callers finish after the reads that were
    // started.
    for (QCoro::Task<void> &task : pending)
        co_await std::move(task);
    // A run clears just its own entry.
    if (self && self->m_visibleRun == run)
        self->m_visibleRefresh.reset();
}

void CurrentUserMembershipStore::refreshRelated()
{
    startRefresher(QStringLiteral("benefits"), true, nullptr);
    startRefresher(QStringLiteral("public"), true, nullptr);
}

// The type check is what makes the static casts in resource() and existing() valid.
std::shared_ptr<MembershipRefreshTaskBase> CurrentUserMembershipStore::lookup(const QString &key, std::type_index type) const
{
    const auto found = m_resources.constFind(key);
    if (found == m_resources.constEnd())
        return nullptr;
    if (found->type != type)
        throw std::logic_error("membership resource " + key.toStdString() + " was registered with another value type");
    return found->task;
}

// On a disposed store the new task is disposed at once, as dispose() has already gone through the
// table; the caller still gets a non-null task.
std::shared_ptr<MembershipRefreshTaskBase> CurrentUserMembershipStore::registerResource(
    const QString &key, std::type_index type, std::shared_ptr<MembershipRefreshTaskBase> created)
{
    if (m_disposed)
        created->dispose();
    m_resources.insert(key, Resource { type, created });
    return created;
}

bool CurrentUserMembershipStore::readDenied() const
{
    return isMembershipAccessDenial(m_membership->error());
}

void CurrentUserMembershipStore::deny(std::exception_ptr error)
{
    if (!live())
        return;
    // With the last status forgotten, the next one counts as a change even if it equals the old,
    // and re-reads the related resources.
    m_lastStatus.reset();
    cancelBoundary();
    m_membership->invalidate(std::move(error));
}

void CurrentUserMembershipStore::setForeground(bool foreground)
{
    m_foreground = foreground;
    if (!foreground) {
        cancelBoundary();
        return;
    }
    // The delay is worked out anew, so a transition that passed in the background gives a delay of
    // zero.
    if (const auto value = m_membership->value())
        scheduleBoundary(*value);
}

void CurrentUserMembershipStore::cancelBoundary()
{
    if (m_boundaryTimer)
        m_boundaryTimer->stop();
}

void CurrentUserMembershipStore::scheduleBoundary(const MembershipStatus &status)
{
    cancelBoundary();
    if (m_disposed || !m_foreground || !status.nextTransitionAt || !(*status.nextTransitionAt > status.serverTime))
        return;
    // Identifies a boundary by both server times and the revision. One that has fired is not
    // planned again for the same status, which would otherwise repeat the read with zero delay.
    const QString key = status.serverTime.toIsoUtc() + u'|' + status.nextTransitionAt->toIsoUtc() + u'|'
        + status.entitlementRevision;
    if (m_lastBoundaryKey == key)
        return;
    // Both times are the server's, so the local wall clock plays no part. Server time 12:00,
    // transition 12:10 and 4 minutes elapsed leave 6 minutes; 11 elapsed minutes give -1, raised
    // to 0 below.
    const auto untilTransition = (*status.nextTransitionAt - status.serverTime) - m_membership->elapsed();
    const auto delay = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(untilTransition),
        std::chrono::milliseconds(0));
    // Created and connected once, then restarted; hence the handler takes the key from
    // m_pendingBoundaryKey and not from a capture.
    if (!m_boundaryTimer) {
        m_boundaryTimer = m_clock->createTimer();
        connect(m_boundaryTimer.get(), &ClockTimer::timeout, this, [this] {
            if (!live() || !m_pendingBoundaryKey)
                return;
            m_lastBoundaryKey = m_pendingBoundaryKey;
            m_membership->markStale();
            fireAndForget(ignoringFailure(refresh(true, true)));
        });
    }
    m_pendingBoundaryKey = key;
    m_boundaryTimer->start(delay, true);
}

void CurrentUserMembershipStore::dispose()
{
    if (m_disposed)
        return;
    // Set first, so live() is false and notify() does nothing while the tasks are being disposed.
    m_disposed = true;
    cancelBoundary();
    m_membership->removeListener(m_statusListener);
    m_membership->dispose();
    for (const Resource &resource : std::as_const(m_resources))
        resource.task->dispose();
}
