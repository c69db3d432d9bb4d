/*
 * These tests cover what a community shows a viewer, how membership changes, how its posts are
 * sorted and paged, how its cover is replaced and how a held post drops out of its lists. Reads
 * mostly go through the two fixture helpers, which return parsed data, while writes and refusals
 * use the harness directly so that status and code can be checked. Several tests change state step
 * by step, so the order of their calls matters: member counts, cover versions and list contents
 * each follow from the calls before.
 */
#include "support/platform_harness.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class CommunityTest : public ::testing::Test {
protected:
    Json community(qint64 id, const QString &token)
    {
        return harness.call("GET", QStringLiteral("/api/v1/communities/%1").arg(id), nullptr, token).data();
    }
    // Works for any listing whose data has an items array with ids, and keeps their order, so the
    // expected lists also fix the sorting.
    QList<qint64> ids(const QString &path, const QString &token)
    {
        QList<qint64> result;
        const Json data = harness.call("GET", path, nullptr, token).data();
        for (const Json &item : data["items"])
            result.append(item["id"].get<qint64>());
        return result;
    }

    // Declared before the token because the token's initialiser calls it.
    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
};

TEST_F(CommunityTest, ACommunityTellsTheViewerWhatTheyMayDo)
{
    const Json joined = community(201, user);
    EXPECT_EQ(joined["name"], "山野摄影社");
    EXPECT_EQ(joined["creator"], (Json{{"id", 10004}, {"display_name", "山野阿青"}}));
    EXPECT_EQ(joined["member_count"], 5);
    EXPECT_EQ(joined["post_count"], 2);
    EXPECT_EQ(joined["version"], 1);
    // Only the start is compared: the cover link must be absolute and point at the harness's own
    // origin.
    EXPECT_TRUE(joined["cover_url"].get<std::string>().starts_with(harness.origin().toStdString()));
    // Whole objects are compared, so a viewer field added to or dropped from the answer fails here
    // too.
    EXPECT_EQ(joined["viewer"], (Json{{"is_joined", true}, {"role", "member"}, {"can_post", true}, {"can_comment", true},
                                    {"can_manage_content", false}, {"can_leave", true}}));
    EXPECT_EQ(community(204, user)["viewer"]["is_joined"], false);
    const Json owned = community(201, harness.tokenFor(10004))["viewer"];
    EXPECT_EQ(owned["role"], "owner");
    EXPECT_EQ(owned["can_manage_content"], true);
    // The membership test below shows the same rule from the other side, where the owner's attempt
    // to leave is refused.
    EXPECT_EQ(owned["can_leave"], false);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/communities/299")).status, 404);
    // Where only the owner posts, a member reads and comments but does not post.
    const Json readOnly = community(208, user)["viewer"];
    EXPECT_EQ(readOnly["is_joined"], true);
    EXPECT_EQ(readOnly["can_post"], false);
    EXPECT_EQ(community(208, harness.tokenFor(10008))["viewer"]["can_post"], true);

    // The eight communities of the world and 阿木's, whose name and description hold markup.
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities"), user).size(), 9);
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities?creatorId=10006"), user), (QList<qint64>{203}));
    // Joined communities include 207, which the user created, so the two scopes overlap.
    EXPECT_EQ(ids(QStringLiteral("/api/v1/me/communities?scope=joined"), user), (QList<qint64>{208, 207, 206, 203, 201}));
    EXPECT_EQ(ids(QStringLiteral("/api/v1/me/communities?scope=created"), user), (QList<qint64>{207}));
    EXPECT_EQ(ids(QStringLiteral("/api/v1/me/communities?scope=created"), harness.tokenFor(10004)), (QList<qint64>{201}));
    // The scope has no default: leaving it out is an error.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/communities"), nullptr, user).code(), 40001);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/communities?creatorId=x")).code(), 40001);
}

TEST_F(CommunityTest, JoiningAndLeavingRepeatSafelyAndTheOwnerStays)
{
    const QString path = QStringLiteral("/api/v1/communities/204/membership");
    struct Step {
        QByteArray method;
        bool joined;
        bool changed;
        qint64 members;
    };
    // The steps share one membership and must run in this order. Community 204 starts with 3
    // members: the first PUT makes it 4, the second changes nothing, the first DELETE brings it
    // back to 3 and the second again changes nothing. A repeat still answers code 0, with changed
    // set to false.
    for (const Step &step : QList<Step>{{"PUT", true, true, 4}, {"PUT", true, false, 4}, {"DELETE", false, true, 3},
             {"DELETE", false, false, 3}}) {
        SCOPED_TRACE(step.method.constData());
        const Answer answer = harness.call(step.method, path, nullptr, user);
        ASSERT_EQ(answer.code(), 0);
        EXPECT_EQ(answer.data()["joined"], step.joined);
        EXPECT_EQ(answer.data()["changed"], step.changed);
        EXPECT_EQ(answer.data()["member_count"], step.members);
        // Reads the community again, so the change must show there and not just in the answer to
        // the write.
        EXPECT_EQ(community(204, user)["viewer"]["is_joined"], step.joined);
    }
    // Unlike the member's repeated DELETE, which succeeds without effect, the owner's is refused
    // outright.
    const Answer owner = harness.call("DELETE", path, nullptr, harness.tokenFor(10007));
    EXPECT_EQ(owner.status, 422);
    EXPECT_EQ(owner.code(), 42201);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/communities/299/membership"), nullptr, user).status, 404);
}

TEST_F(CommunityTest, PostsOfACommunitySortByTimeHeatOrFeature)
{
    // The user's joined list already holds 203, so this PUT is a repeat and must still answer 0.
    ASSERT_EQ(harness.call("PUT", QStringLiteral("/api/v1/communities/203/membership"), nullptr, user).code(), 0);
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities/203/posts"), user), (QList<qint64>{12, 15}));
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities/203/posts?sort=featured"), user), (QList<qint64>{12, 15}));
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities/205/posts?sort=hot"), user), (QList<qint64>{25, 23}));
    // With two posts and a limit of 1, the first page holds 25 and its cursor must lead on to 23.
    // The sort is sent again along with the cursor.
    const Json page = harness.call("GET", QStringLiteral("/api/v1/communities/205/posts?sort=hot&limit=1"), nullptr, user).data();
    EXPECT_EQ(page["has_more"], true);
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities/205/posts?sort=hot&limit=1&cursor=")
                      + QString::fromStdString(page["next_cursor"].get<std::string>()),
                  user),
        (QList<qint64>{23}));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/communities/205/posts?sort=random")).code(), 40001);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/communities/299/posts")).status, 404);
}

TEST_F(CommunityTest, TheOwnerChangesTheCoverUnderTheVersion)
{
    // A real PNG is encoded in memory, so the test needs no image file. The buffer writes into
    // png, so the forms can be put together only after save has run.
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString owner = harness.tokenFor(10004);
    // The boundary x must match the one in the content type passed below. Joining QByteArrays
    // keeps the image's zero bytes, which a plain C string would cut short.
    const QByteArray form = "--x\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.png\"\r\n\r\n" + png + "\r\n--x--\r\n";
    const Answer uploaded = harness.callRaw("POST", QStringLiteral("/api/v2/post-images"), form, "multipart/form-data; boundary=x", owner);
    ASSERT_EQ(uploaded.code(), 0);
    const Json body{{"cover_asset_id", uploaded.data()["source_id"]}};
    // If-Match carries the version the caller last saw, in quotes as an entity tag, so "\"1\""
    // stands for version 1.
    const auto patch = [&](const QString &token, const QByteArray &ifMatch, const Json &payload) {
        return harness.call("PATCH", QStringLiteral("/api/v1/communities/201"), payload, token, {{"If-Match", ifMatch}});
    };
    EXPECT_EQ(patch(user, "\"1\"", body).status, 403);
    // An unknown asset is refused and the version stays at 1, which the next patch depends on.
    EXPECT_EQ(patch(owner, "\"1\"", Json{{"cover_asset_id", "src_nothing"}}).code(), 42201);
    const Answer changed = patch(owner, "\"1\"", body);
    ASSERT_EQ(changed.code(), 0) << changed.body.constData();
    EXPECT_EQ(changed.data()["version"], 2);
    EXPECT_EQ(changed.data()["cover_url"], uploaded.data()["url"]);
    // The cover is now at version 2, so the same body sent under version 1 is a conflict. A tag
    // that holds no quoted number is a malformed request instead.
    EXPECT_EQ(patch(owner, "\"1\"", body).code(), 40904);
    EXPECT_EQ(patch(owner, "abc", body).code(), 40001);

    // The client's own road: the media upload for "community_cover", whose asset is the owner's.
    const QByteArray media = "--x\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\ncommunity_cover\r\n"
                             "--x\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n"
        + png + "\r\n--x--\r\n";
    const Answer cover = harness.callRaw("POST", QStringLiteral("/api/v1/media/images"), media, "multipart/form-data; boundary=x", owner);
    ASSERT_EQ(cover.code(), 0) << cover.body.constData();
    const Json mediaBody{{"cover_asset_id", cover.data()["asset_id"]}};
    // Uses the current version and a valid asset, so the 403 can come only from who is asking. The
    // owner's patch under version 2 then succeeds and gives 3, which shows that the refused ones
    // in between did not raise it.
    EXPECT_EQ(patch(harness.tokenFor(10005), "\"2\"", mediaBody).status, 403);
    const Answer again = patch(owner, "\"2\"", mediaBody);
    ASSERT_EQ(again.code(), 0) << again.body.constData();
    EXPECT_EQ(again.data()["version"], 3);
    EXPECT_EQ(again.data()["cover_url"], cover.data()["url"]);
}

// A post the owner holds leaves the community's lists in every sort while the platform reviews it.
TEST_F(CommunityTest, AHeldPostLeavesTheCommunitysLists)
{
    // Checked first, because the absence of 42 later means something only if it was listed before.
    ASSERT_EQ(ids(QStringLiteral("/api/v1/communities/207/posts?sort=latest"), user), (QList<qint64>{42, 43}));
    const Json hold{{"target_type", "post"}, {"target_id", 42}, {"reason_code", "spam"}, {"reason_note", nullptr}};
    // The user created 207, so the hold is placed with their own token.
    ASSERT_EQ(harness.call("POST", QStringLiteral("/api/v2/communities/207/content-holds"), hold, user,
                  {{"Idempotency-Key", "hold-42"}})
                  .code(),
        0);
    for (const char *sort : {"latest", "hot", "featured"}) {
        SCOPED_TRACE(sort);
        EXPECT_FALSE(ids(QStringLiteral("/api/v1/communities/207/posts?sort=%1").arg(QLatin1String(sort)), user).contains(42));
    }
    // The loop would also pass on an empty list; this shows that 43 stays and only the held post
    // is gone.
    EXPECT_EQ(ids(QStringLiteral("/api/v1/communities/207/posts?sort=latest"), user), (QList<qint64>{43}));
}

} // namespace
