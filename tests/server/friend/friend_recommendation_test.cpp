/*
 * Reads one user's friend recommendations in two pages, then sends a friend request to the last
 * person listed and checks both sides: the sender is no longer offered that person, and the
 * receiver finds the request among the incoming ones. All steps share one harness and must run in
 * this order, since the asked id comes from the combined pages and the later reads depend on the
 * stored request.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

QList<qint64> candidateIds(const Json &page)
{
    QList<qint64> ids;
    for (const Json &item : page["items"])
        ids.append(item["id"].get<qint64>());
    return ids;
}

TEST(FriendRecommendationTest, RecommendationsPageWithoutRepeatsAndLeaveOutSomeoneAskedMeanwhile)
{
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
    const Json first = harness.call("GET", QStringLiteral("/api/v1/friend_recommendations?limit=20"), nullptr, xiaoyu).data();
    // Twenty items with more to come, then a last page of at most 20, means the seeded data must
    // offer this user 21 to 40 people.
    ASSERT_EQ(first["items"].size(), 20u);
    ASSERT_TRUE(first["has_more"].get<bool>());
    const QString cursor = QString::fromStdString(first["next_cursor"].get<std::string>());
    const Json second = harness.call("GET",
                                  QStringLiteral("/api/v1/friend_recommendations?limit=20&cursor=") + cursor, nullptr, xiaoyu)
                            .data();
    EXPECT_FALSE(second["has_more"].get<bool>());
    QList<qint64> all = candidateIds(first) + candidateIds(second);
    ASSERT_GT(all.size(), 20);
    // The set drops duplicates, so equal sizes prove that no id came twice, within a page or
    // across both.
    EXPECT_EQ(QSet<qint64>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(first["items"][0]["relationship_state"], "none");
    EXPECT_FALSE(first["items"][0]["recommendation_label"].get<std::string>().empty());

    // Asked once, a person is no longer recommended, and the receiver sees the request.
    const qint64 asked = all.last();
    const Answer sent = harness.call("POST", QStringLiteral("/api/v1/friend_requests"),
        Json { { "user_id", asked }, { "request_message", "你好" } }, xiaoyu, { { "Idempotency-Key", "rec-1" } });
    ASSERT_EQ(sent.code(), 0) << sent.body.constData();
    // One page of 50 has room for all the people from both pages, at most 40, so the missing id is
    // not just waiting on a later page.
    const Json again = harness.call("GET", QStringLiteral("/api/v1/friend_recommendations?limit=50"), nullptr, xiaoyu).data();
    EXPECT_FALSE(candidateIds(again).contains(asked));
    const Json incoming = harness.call("GET", QStringLiteral("/api/v1/friend_requests?direction=incoming"), nullptr,
                                     harness.tokenFor(asked))
                              .data();
    ASSERT_EQ(incoming["items"].size(), 1u);
    EXPECT_EQ(incoming["items"][0]["requester_user_id"], 10001);
    EXPECT_EQ(incoming["items"][0]["request_message"], "你好");
}

} // namespace
