/*
 * Exercises the creator endpoints and the public profile through PlatformHarness calls, against
 * ids and counts known from the sample world. Lists are compared as ordered ids, since their
 * ranking is under test. Where a test follows a creator or joins a community, it reads the state
 * back through another endpoint, so both the answer to the write and its lasting effect are
 * checked. One test swaps a hook in the server context to decide who counts as a friend, which
 * affects the requests made after it.
 */
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

// GoogleTest builds a new fixture for every test, so follows and memberships made in one test go
// through a harness that no other test uses.
class CreatorTest : public ::testing::Test {
protected:
    // Keeps the order of the answer, because callers compare rankings. An empty token stands for a
    // caller who is not signed in; a failed call is reported without ending the test.
    QList<qint64> ids(const QString &query, const QString &token = {})
    {
        const Answer answer = harness.call("GET", QStringLiteral("/api/v1/creators") + query, nullptr, token);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        QList<qint64> result;
        for (const Json &item : answer.data()["items"])
            result.append(item["id"].get<qint64>());
        return result;
    }
    Answer follow(const QByteArray &method, qint64 creatorId)
    {
        return harness.call(method, QStringLiteral("/api/v1/me/followed-creators/%1").arg(creatorId), nullptr, reader);
    }

    PlatformHarness harness;
    // Declared after harness because its initialiser calls it: members are built in the order of
    // declaration.
    const QString reader = harness.tokenFor(10002);
};

TEST_F(CreatorTest, TheCreatorListRanksFiltersAndPages)
{
    struct Case {
        const char *query;
        QList<qint64> expected;
    };
    // The rows check one another: featured=true gives the first five of the default ranking, and
    // the follower range keeps 10010, 10005 and 10007, which stand in that same order under
    // sort=followers. An unknown category is an empty list with code 0, whereas an unknown sort is
    // an error further down.
    const QList<Case> cases{
        {"", {10004, 10006, 10005, 10010, 10007, 10008, 10009, 10011, 10012}},
        {"?sort=followers", {10006, 10004, 10010, 10005, 10007, 10009, 10008, 10011, 10012}},
        {"?sort=new_creator", {10012, 10009, 10011, 10010, 10007, 10008, 10005, 10006, 10004}},
        {"?category=photography", {10004, 10006}},
        {"?category=recommend&sort=followers&min_followers=8000&max_followers=12000", {10010, 10005, 10007}},
        {"?featured=true", {10004, 10006, 10005, 10010, 10007}},
        {"?category=knitting", {}},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.query);
        EXPECT_EQ(ids(QString::fromLatin1(item.query)), item.expected);
    }
    const QList<qint64> first = ids(QStringLiteral("?limit=4"));
    // ids() drops the envelope, so the first page is fetched again for its cursor. has_more is
    // asserted before the cursor is read as a string, since a last page may carry none.
    const Json page = harness.call("GET", QStringLiteral("/api/v1/creators?limit=4")).data();
    ASSERT_EQ(page["has_more"], true);
    const QList<qint64> second = ids(QStringLiteral("?limit=4&cursor=") + QString::fromStdString(page["next_cursor"].get<std::string>()));
    // Two pages of four cover eight of the nine creators, hence the cut at 8.
    EXPECT_EQ(first + second, cases.first().expected.mid(0, 8));
    for (const char *bad : {"?sort=random", "?min_followers=-1", "?max_followers=lots", "?cursor=zz"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/creators") + QLatin1String(bad)).code(), 40001);
    }
}

TEST_F(CreatorTest, FollowingIsIdempotentAndMovesTheFollowerCount)
{
    // Reads the count from the creator page, so each step can hold it against the count in the
    // answer to the follow itself.
    const auto followers = [this] {
        return harness.call("GET", QStringLiteral("/api/v1/creators/10006"), nullptr, reader).data()["follower_count"].get<qint64>();
    };
    const qint64 before = followers();
    struct Step {
        QByteArray method;
        bool following;
        bool changed;
        qint64 count;
    };
    // With a count of N before, the steps expect N+1, N+1, N and N: repeating a PUT or DELETE
    // succeeds with changed set to false and leaves the count alone.
    for (const Step &step : QList<Step>{{"PUT", true, true, before + 1}, {"PUT", true, false, before + 1},
             {"DELETE", false, true, before}, {"DELETE", false, false, before}}) {
        SCOPED_TRACE(step.method.constData());
        const Answer answer = follow(step.method, 10006);
        ASSERT_EQ(answer.code(), 0);
        EXPECT_EQ(answer.data()["creator_id"], 10006);
        EXPECT_EQ(answer.data()["is_following"], step.following);
        EXPECT_EQ(answer.data()["changed"], step.changed);
        EXPECT_EQ(answer.data()["follower_count"], step.count);
        EXPECT_EQ(answer.data()["projection_pending"], false);
        EXPECT_EQ(followers(), step.count);
    }
    EXPECT_EQ(follow("PUT", 10001).code(), 40401) << "10001 is no creator";
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/me/followed-creators/10004"), nullptr, harness.tokenFor(10004)).code(),
        42201);

    // 10002 follows 10008 and 10005 in the sample world; a new follow comes first.
    follow("PUT", 10012);
    QList<qint64> followed;
    const Json list = harness.call("GET", QStringLiteral("/api/v1/me/followed-creators"), nullptr, reader).data();
    for (const Json &item : list["items"]) {
        followed.append(item["id"].get<qint64>());
        EXPECT_EQ(item["is_following"], true);
    }
    // 10006 is absent because the last steps above unfollowed it again.
    EXPECT_EQ(followed, (QList<qint64>{10012, 10005, 10008}));
}

TEST_F(CreatorTest, TheCreatorPageCarriesItsCommunityWorksAndDirectChat)
{
    const Answer answer = harness.call("GET", QStringLiteral("/api/v1/creators/10004"), nullptr, reader);
    ASSERT_EQ(answer.code(), 0);
    const Json &detail = answer.data();
    EXPECT_EQ(detail["display_name"], "山野阿青");
    EXPECT_EQ(detail["post_count"], 6);
    EXPECT_EQ(detail["entry_community"], (Json{{"id", 201}, {"name", "山野摄影社"}, {"is_joined", true}}));
    EXPECT_EQ(detail["communities"].size(), 1u);
    EXPECT_EQ(detail["chat_groups"].size(), 1u);
    EXPECT_EQ(detail["direct_chat"]["can_start"], true);
    EXPECT_EQ(detail["direct_chat"]["target"]["im_user_id"], "u10004");
    ASSERT_EQ(detail["pinned_works"].size(), 3u);
    EXPECT_EQ(detail["pinned_works"][0]["post_id"], 1);
    EXPECT_EQ(detail["user_id"], 10004);
    EXPECT_EQ(detail["is_owner"], false);
    EXPECT_EQ(detail["main_interests"][0]["name"], "摄影");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/creators/10004"), nullptr, harness.tokenFor(10004)).data()["is_owner"],
        true);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/creators/10001")).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/creators/10004/posts")).data()["items"].size(), 6u);

    // Entering the entry community joins it once.
    const QString newcomer = harness.tokenFor(10011);
    // Two different keys, so the second call cannot be answered as a replay of the first; it must
    // find the membership already there and still succeed.
    for (const QByteArray key : {"enter-1", "enter-2"}) {
        const Answer entered = harness.call("POST", QStringLiteral("/api/v1/creators/10004/entry-community-memberships"),
            nullptr, newcomer, {{"Idempotency-Key", key}});
        ASSERT_EQ(entered.code(), 0) << entered.body.constData();
        EXPECT_EQ(entered.data()["community"], (Json{{"id", 201}, {"name", "山野摄影社"}, {"is_joined", true}}));
    }
    // A second membership for 10011 would show as 7.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/communities/201")).data()["member_count"], 6);
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/creators/10009/entry-community-memberships"), nullptr, newcomer).status,
        404);
}

TEST_F(CreatorTest, APublicProfileSaysHowTheViewerKnowsTheUser)
{
    const auto profile = [this](qint64 userId, const QString &token) {
        return harness.call("GET", QStringLiteral("/api/v1/users/%1/profile").arg(userId), nullptr, token);
    };
    // 10008 is neither a friend of 10001 nor in a group with them.
    const Json stranger = profile(10001, harness.tokenFor(10008)).data();
    EXPECT_EQ(stranger["nickname"], "林小雨");
    EXPECT_EQ(stranger["public_user_code"], "xiaoyu");
    EXPECT_EQ(stranger["creator_id"], nullptr);
    EXPECT_EQ(stranger["tags"][0]["name"], "摄影");
    EXPECT_EQ(stranger["relationship"]["state"], "none");
    EXPECT_EQ(stranger["direct_chat"]["can_start"], false);
    EXPECT_EQ(stranger["recent_posts"]["items"], Json::array());
    EXPECT_EQ(stranger["recent_posts"]["has_more"], false);

    // 10001 + 10002 = 20003, so the sum matches this pair whichever of the two is the viewer. The
    // hook is set after the stranger's read and before the friendly one.
    harness.platform().context().relationshipOf = [](qint64 viewer, qint64 user) {
        return viewer + user == 20003 ? QStringLiteral("friend") : QStringLiteral("none");
    };
    const Json friendly = profile(10001, reader).data();
    EXPECT_EQ(friendly["relationship"], (Json{{"state", "friend"}, {"source_label", "好友"}}));
    EXPECT_EQ(friendly["direct_chat"]["can_start"], true);
    EXPECT_EQ(friendly["direct_chat"]["target"]["im_user_id"], "u10001");
    // 10002 + 10002 is 20004, for which the hook says none, so self is settled apart from it.
    EXPECT_EQ(profile(10002, reader).data()["relationship"]["state"], "self");

    const Json creator = profile(10008, reader).data();
    EXPECT_EQ(creator["creator_id"], 10008);
    EXPECT_EQ(creator["post_count"], 6);
    EXPECT_EQ(creator["recent_posts"]["items"].size(), 6u);
    const auto unknown = profile(99999, reader);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.code(), 40401);
    EXPECT_EQ(unknown.envelope["message"], "资源不存在");
    // An empty token: a profile needs a signed-in viewer, while the creator list above answers
    // without one.
    EXPECT_EQ(profile(10001, {}).status, 401);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/users/10008/posts?limit=2"), nullptr, reader).data()["has_more"], true);
}

} // namespace
