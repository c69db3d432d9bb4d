/*
 * Checks how ActivityDetail::fromJson decodes an activity: the order of its topics, the choice of
 * the participation topic, the fallbacks of single fields and the input it refuses. The table
 * cases run under SCOPED_TRACE, so a failure shows the JSON it came from.
 */
#include "api/activity/activity_detail.h"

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
    // A topic with the role "participation" wins, and the sort_order "2" given as text sorts as 2.
    // With only "extra" topics the first in sorted order is taken, so 6 with order 0 comes before
    // 5. In the last row topic 3 has no role and still beats the earlier topic 2: a missing role
    // reads as participation.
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
    // Ids sent as text become numbers, yet the text "true" does not count as true. The empty
    // topics list is filled with the participation topic, hence the size of 1. Of the three rules
    // only the object with non-empty content is kept.
    const ActivityDetail detail = activityDecoded(R"({"id":"7","title":"活动","starts_at":"2026","topics":[],
        "participation_topic":{"id":9,"name":"N"},"rules":[{"content":""},"bare",{"content":"规则一"}],
        "can_participate":"true","current_entry_post_id":"123","participation_block_reason":null})");
    EXPECT_EQ(detail.id, 7);
    ASSERT_EQ(detail.topics.size(), 1);
    // The missing sort_order and role become 0 and "participation".
    EXPECT_EQ(detail.participationTopic, (ActivityTopic { 9, QStringLiteral("N"), 0, QStringLiteral("participation") }));
    EXPECT_EQ(detail.rules, QStringList { QStringLiteral("规则一") });
    EXPECT_FALSE(detail.canParticipate);
    EXPECT_EQ(detail.currentEntryPostId, 123);
    EXPECT_EQ(detail.participationBlockReason, std::nullopt);
    EXPECT_EQ(detail.startsAt, QStringLiteral("2026"));
    EXPECT_EQ(detail.endsAt, QString());
    EXPECT_TRUE(activityDecoded(R"({"id":1,"participation_topic":{"id":2},"can_participate":true})").canParticipate);

    // Refused are a missing activity or topic id, an activity without any topic, a topic that is
    // no object, and topics or rules that are not lists. A bad entry inside the rules is merely
    // skipped, as shown above, but rules of the wrong type throw.
    for (const char *bad : { R"({"topics":[{"id":1}]})", R"({"id":1,"topics":[{"name":"x"}]})", R"({"id":1})",
             R"({"id":1,"topics":[3]})", R"({"id":1,"topics":{},"participation_topic":{"id":2}})",
             R"({"id":1,"participation_topic":{"id":2},"rules":"x"})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)activityDecoded(bad), JsonFormatError);
    }
}

} // namespace
