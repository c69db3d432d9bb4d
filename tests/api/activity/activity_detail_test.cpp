#include "api/activity/activity_entry_change.h"
#include "api/activity/activity_providers.h"
#include "api/activity/activity_repository.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/changes/entity_change_bus.h"
#include "stores/changes/entity_change_providers.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

ActivityDetail activityDecoded(const char *json)
{
    return ActivityDetail::fromJson(Json::parse(json));
}

TEST(ActivityDetailTest, TopicsSortAndPickTheParticipationTopic)
{
    struct Case {
        const char *topics;
        QList<qint64> order;
        qint64 participation;
    };
    const std::vector<Case> cases = {
        { R"([{"id":3,"sort_order":3,"role":"extra"},{"id":1,"sort_order":1,"role":"extra"},{"id":2,"sort_order":"2","role":"participation"}])",
            { 1, 2, 3 }, 2 },
        { R"([{"id":5,"sort_order":5,"role":"extra"},{"id":6,"sort_order":0,"role":"extra"}])", { 6, 5 }, 6 },
        { R"([{"id":2,"sort_order":2,"role":"extra"},{"id":3,"sort_order":3,"role":"extra"}])", { 2, 3 }, 2 },
        { R"([{"id":2,"sort_order":2,"role":"extra"},{"id":3,"sort_order":3}])", { 2, 3 }, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.topics);
        const ActivityDetail detail
            = ActivityDetail::fromJson(Json { { "id", 1 }, { "topics", Json::parse(c.topics) } });
        QList<qint64> order;
        for (const ActivityTopic &topic : detail.topics)
            order.append(topic.id);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(detail.participationTopic.id, c.participation);
    }
}

TEST(ActivityDetailTest, FieldsAndFallbacks)
{
    const ActivityDetail detail = activityDecoded(R"({"id":"7","title":"活动","starts_at":"2026","topics":[],
        "participation_topic":{"id":9,"name":"N"},"rules":[{"content":""},"bare",{"content":"规则一"}],
        "can_participate":"true","current_entry_post_id":"123","participation_block_reason":null})");
    EXPECT_EQ(detail.id, 7);
    ASSERT_EQ(detail.topics.size(), 1);
    EXPECT_EQ(detail.participationTopic, (ActivityTopic { 9, QStringLiteral("N"), 0, QStringLiteral("participation") }));
    EXPECT_EQ(detail.rules, QStringList { QStringLiteral("规则一") });
    EXPECT_FALSE(detail.canParticipate);
    EXPECT_EQ(detail.currentEntryPostId, 123);
    EXPECT_EQ(detail.participationBlockReason, std::nullopt);
    EXPECT_EQ(detail.startsAt, QStringLiteral("2026"));
    EXPECT_EQ(detail.endsAt, QString());
    EXPECT_TRUE(activityDecoded(R"({"id":1,"participation_topic":{"id":2},"can_participate":true})").canParticipate);

    for (const char *bad : { R"({"topics":[{"id":1}]})", R"({"id":1,"topics":[{"name":"x"}]})", R"({"id":1})",
             R"({"id":1,"topics":[3]})", R"({"id":1,"topics":{},"participation_topic":{"id":2}})",
             R"({"id":1,"participation_topic":{"id":2},"rules":"x"})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)activityDecoded(bad), JsonFormatError);
    }
}

class CountingActivityRepository final : public ActivityRepository {
public:
    int calls = 0;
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
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 1);
    EXPECT_EQ(repository->calls, 1);

    const auto session = container.read(sessionStoreProvider.notifier());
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
    bus->publish(EntityChange { EntityChange::kPost, QStringLiteral("4"), ActivityEntryChange::kEntryPublished, {} });
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(5))).currentEntryPostId, 3);
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(4))).currentEntryPostId, 1)
        << "another activity, and a change of another kind, keep what was loaded";
    ActivityEntryChange::publish(*bus, 5, 901);
    EXPECT_EQ(testsupport::runTask(container.future(activityDetailProvider(5))).currentEntryPostId, 4)
        << "the rebuilt detail listens again";
    EXPECT_EQ(repository->calls, 4);
}

} // namespace
