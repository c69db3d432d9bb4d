/*
 * Supplies the public membership decoration of a user and takes it away when its lifetime ends.
 * The signed-in user's own projection lives in the membership store's "public" resource, shared
 * with the store's refreshes; another user's is fetched for the build and kept by the provider
 * alone. Both paths set a timer that invalidates the provider, and both answer failures with the
 * empty projection instead of an error. membershipDecorationFor() picks what to show at the moment
 * of asking.
 */
#include "stores/membership/membership_public_projection_providers.h"

#include "api/membership/membership_public_projection_repository.h"
#include "api/membership/membership_repository_providers.h"
#include "api/membership/membership_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_store_providers.h"
#include "utils/clock.h"

namespace {

using namespace std::chrono_literals;

// Must match the literal the store passes to startRefresher(), or its refreshes would miss this
// resource.
constexpr QLatin1StringView kPublicResourceKey("public");

// Re-runs the build after `delay` unless the build ended first.
void rerunMembershipProjectionAfter(Ref &ref, Clock &clock, std::chrono::microseconds delay)
{
    auto timer = std::shared_ptr<ClockTimer>(clock.createTimer());
    const Ref self = ref;
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [self] {
        if (self.mounted())
            self.invalidateSelf();
    });
    // Rounded up so the timer does not fire early: 1.2 ms becomes 2 ms.
    timer->start(std::chrono::ceil<std::chrono::milliseconds>(delay), true);
    // This capture also keeps the timer alive until the build ends.
    ref.onDispose([timer] { timer->stop(); });
}

QCoro::Task<MembershipPublicProjection> loadOtherProjection(
    Ref ref, std::shared_ptr<MembershipPublicProjectionRepository> repository, Clock *clock, qint64 userId)
{
    auto cancelled = std::make_shared<bool>(false);
    ref.onDispose([cancelled] { *cancelled = true; });
    // Taken before the fetch, so the time on the way counts against the lifetime: 30 s with a 2 s
    // fetch leaves 28 s. The monotonic clock ignores changes of the wall clock.
    const std::chrono::microseconds started = clock->monotonic();
    try {
        auto fetching = repository->fetch(userId);
        MembershipPublicProjection projection = co_await std::move(fetching);
        if (*cancelled || !ref.mounted())
            co_return MembershipPublicProjection::empty();
        const std::chrono::microseconds remaining = projection.lifetime - (clock->monotonic() - started);
        if (remaining < 1us)
            co_return MembershipPublicProjection::empty();
        // Fetched again after 60 seconds at the latest: 28 s left waits 28 s, 5 minutes left waits
        // 60 s.
        rerunMembershipProjectionAfter(ref, *clock, std::min<std::chrono::microseconds>(remaining, 60s));
        co_return projection;
    } catch (...) {
        co_return MembershipPublicProjection::empty();
    }
}

QCoro::Task<MembershipPublicProjection> loadOwnProjection(
    Ref ref, std::shared_ptr<MembershipPublicProjectionRepository> repository, Clock *clock, qint64 userId)
{
    const std::shared_ptr<CurrentUserMembershipStore> store = ref.watch(currentUserMembershipStoreProvider.notifier());
    const auto task = store->resource<MembershipPublicProjection>(
        kPublicResourceKey, [repository, userId] { return repository->fetch(userId); },
        [](const MembershipPublicProjection &value) { return value.lifetime; });

    // While true, the listener ignores notifications, so the read started by this build does not
    // invalidate the build itself.
    auto reading = std::make_shared<bool>(true);
    // The task holds the listener, so a strong pointer in it would keep the task alive through
    // itself.
    const std::weak_ptr<MembershipRefreshTask<MembershipPublicProjection>> weakTask = task;
    const quint64 listener = task->addListener([ref, reading, weakTask] {
        const auto watched = weakTask.lock();
        if (!*reading && watched && watched->valid() && ref.mounted())
            ref.invalidateSelf();
    });
    ref.onDispose([weakTask, listener] {
        if (const auto watched = weakTask.lock())
            watched->removeListener(listener);
    });

    const auto alive = [&task] { return task->remainingLifetime().value_or(0us) > 0us; };
    // An expired value is not read again here. The listener stays in place, so a valid value from
    // a later store refresh rebuilds the provider.
    if (task->value() && !alive()) {
        *reading = false;
        co_return MembershipPublicProjection::empty();
    }
    auto read = task->read();
    bool failed = false;
    try {
        (void)co_await std::move(read);
    } catch (...) {
        failed = true;
    }
    *reading = false;
    // A failed read still serves the older value as long as its lifetime runs.
    if (!ref.mounted() || (failed && (!task->value() || !alive())))
        co_return MembershipPublicProjection::empty();
    if (alive()) {
        // At expiry the value stops counting as valid and this provider shows the empty decoration.
        const std::weak_ptr<MembershipRefreshTask<MembershipPublicProjection>> expiring = task;
        auto timer = std::shared_ptr<ClockTimer>(clock->createTimer());
        const Ref self = ref;
        // Marks the value stale and then rebuilds; the rebuild finds it expired and takes the
        // early exit above, showing the empty projection.
        QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [self, expiring] {
            if (const auto watched = expiring.lock())
                watched->markStale();
            if (self.mounted())
                self.invalidateSelf();
        });
        timer->start(std::chrono::ceil<std::chrono::milliseconds>(*task->remainingLifetime()), true);
        ref.onDispose([timer] { timer->stop(); });
    }
    // Checked once more, because the lifetime kept running and the session may have changed during
    // the read.
    if (task->current() && alive() && task->value())
        co_return *task->value();
    co_return MembershipPublicProjection::empty();
}

QCoro::Task<MembershipPublicProjection> loadMembershipProjection(Ref ref, qint64 userId)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    if (!identity.hasAuthenticatedUser() || userId <= 0)
        co_return MembershipPublicProjection::empty();
    const std::shared_ptr<MembershipPublicProjectionRepository> repository
        = ref.watch(membershipPublicProjectionRepositoryProvider);
    // Read and not watched, so the clock is no reason to rebuild.
    Clock *clock = ref.read(membershipClockProvider);
    // Compared as text, with the number in plain decimal form: 42 matches "42". The check above
    // comes first, before userId is dereferenced.
    if (*identity.userId != QString::number(userId)) {
        auto other = loadOtherProjection(ref, repository, clock, userId);
        MembershipPublicProjection projection = co_await std::move(other);
        co_return projection;
    }
    auto own = loadOwnProjection(ref, repository, clock, userId);
    MembershipPublicProjection projection = co_await std::move(own);
    co_return projection;
}

} // namespace

constinit const AsyncProviderFamily<MembershipPublicProjection, qint64> membershipPublicProjectionProvider
    = AsyncProviderFamily<MembershipPublicProjection, qint64>::autoDispose("membershipPublicProjectionProvider",
        [](Ref ref, qint64 userId) { return loadMembershipProjection(std::move(ref), userId); });

MembershipPublicProjection membershipDecorationFor(
    ProviderContainer &container, qint64 userId, const AsyncValue<MembershipPublicProjection> &provided)
{
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    if (identity.hasAuthenticatedUser() && *identity.userId == QString::number(userId)) {
        const auto store = container.read(currentUserMembershipStoreProvider.notifier());
        // Looks the task up without creating it. For the own account its value takes precedence
        // over the provided one, which serves just while the task has none.
        const auto task = store->existing<MembershipPublicProjection>(kPublicResourceKey);
        if (!task || !task->value())
            return provided.maybeValue().value_or(MembershipPublicProjection::empty());
        // The lifetime is tested at the time of the call, so an expired decoration disappears even
        // if the provider has not been rebuilt yet.
        return task->remainingLifetime().value_or(std::chrono::microseconds(0)) > std::chrono::microseconds(0)
            ? *task->value()
            : MembershipPublicProjection::empty();
    }
    // For other users a loading or failed state shows nothing, even when an older value is still
    // attached.
    if (!provided.isLoading() && !provided.hasError() && provided.maybeValue())
        return *provided.maybeValue();
    return MembershipPublicProjection::empty();
}
