/*
 * Checks how long the activity detail provider keeps a loaded detail. A counting repository puts
 * the number of the fetch into the result, so each read shows whether it came from memory or from
 * a new fetch. The first test changes the signed-in user; the second publishes changes on the
 * entity bus and expects a reload just for the matching activity.
 */
#include "stores/activity/activity_detail_providers.h"

#include "api/activity/activity_detail.h"
#include "api/activity/activity_providers.h"
#include "api/activity/activity_repository.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/activity/activity_entry_change.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

class CountingActivityRepository final : public ActivityRepository {
public:
    int calls = 0;
    // Uses the running count as currentEntryPostId: a value of 2 means the second fetch, whichever
    // activity it was for.
    QCoro::Task<ActivityDetail> fetchDetail(qint64 activityId) override
    {
        ++calls;
        ActivityDetail detail;
        detail.id = activityId;
        detail.currentEntryPostId = calls;
        co_return detail;
    }
};

TEST(ActivityDetailProviderTest, KeptInMemoryPerSessionIdentity)
{
    const auto repository = std::make_shared<CountingActivityRepository>();
    ProviderContainer container({ activityRepositoryProvider.overrideWithValue(
                                      std::static_pointer_cast<ActivityRepository>(repository)),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }) });
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 1);
    // The value is still 1, so the second read was answered without a fetch.
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 1);
    EXPECT_EQ(repository->calls, 1);

    const auto session = container.read(sessionStoreProvider.notifier());
    // Replaces user 7 with user 9. The events are drained next so that the change has reached the
    // provider before it is read again.
    session->setSession(QStringLiteral("b"), QStringLiteral("entry_home"), QStringLiteral("r2"),
        { .persist = false, .userId = QStringLiteral("9") });
    testsupport::drainEvents();
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 2);
    EXPECT_EQ(repository->calls, 2);
}

TEST(ActivityDetailProviderTest, AnEntryPublishedToTheActivityReadsItAgain)
{
    const auto repository = std::make_shared<CountingActivityRepository>();
    ProviderContainer container({ activityRepositoryProvider.overrideWithValue(
                                      std::static_pointer_cast<ActivityRepository>(repository)),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }) });
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 1);
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(5))).currentEntryPostId, 2);
    const std::shared_ptr<EntityChangeBus> bus = container.read(entityChangeBusProvider);

    ActivityEntryChange::publish(*bus, 5, 900);
    // This change has the id of the loaded activity 4 and the same change name, but its kind is
    // post, so activity 4 must not reload.
    bus->publish(EntityChange { EntityChange::kPost, QStringLiteral("4"), ActivityEntryChange::kEntryPublished, {} });
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(5))).currentEntryPostId, 3);
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 1)
        << "another activity, and a change of another kind, keep what was loaded";
    // A second publish shows that the reload did not lose the subscription.
    ActivityEntryChange::publish(*bus, 5, 901);
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(5))).currentEntryPostId, 4)
        << "the rebuilt detail listens again";
    // Two first loads and two reloads of activity 5 make four; activity 4 was fetched once.
    EXPECT_EQ(repository->calls, 4);
}

} // namespace
