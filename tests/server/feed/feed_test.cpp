/*
 * Reads the feeds, a user's own posts and the bookmarks, and sends the commands that arrange
 * bookmark groups. List tests follow the cursors from page to page with walk and compare ids or
 * their number, so a page that repeats or loses a post shows up. Bookmark groups are changed by
 * posting a command that names an operation id and the revision it was based on; later commands
 * build on the revision left by earlier ones, so their order matters.
 */
#include "support/platform_harness.h"

#include <QSet>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class FeedTest : public ::testing::Test {
protected:
    // Every page of a list, following its cursors; the ids in the order they came.
    QList<qint64> walk(const QString &path, const QString &token, int limit)
    {
        QList<qint64> ids;
        QString cursor;
        // The path may carry a query already, as in /me/posts?post_type=creator, and then the
        // limit is joined with &.
        const QChar joiner = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        // The cap ends the walk if has_more never turns false; 66 posts at 7 a page take ten
        // rounds.
        for (int pages = 0; pages < 100; ++pages) {
            QString url = path + joiner + QStringLiteral("limit=%1").arg(limit);
            if (!cursor.isEmpty())
                url += QStringLiteral("&cursor=") + cursor;
            const Answer answer = harness.call("GET", url, nullptr, token);
            EXPECT_EQ(answer.code(), 0) << answer.body.constData();
            const Json data = answer.data();
            for (const Json &item : data["items"])
                ids.append(item["id"].get<qint64>());
            // The last page must say so twice, with has_more false and a null cursor. On any other
            // page the cursor has to be a string, since it is read as one below.
            if (!data["has_more"].get<bool>()) {
                EXPECT_EQ(data["next_cursor"], nullptr);
                break;
            }
            cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        return ids;
    }

    PlatformHarness harness;
    // 10001 is the viewer unless a test takes another token. harness must stay declared above, as
    // this initialiser calls it.
    const QString reader = harness.tokenFor(10001);
};

TEST_F(FeedTest, DiscoveryPagesThroughEveryPostNewestFirstWithoutRepeats)
{
    // 66 is not a multiple of 7, so the tenth and last page holds three posts and a short page is
    // covered too.
    const QList<qint64> ids = walk(QStringLiteral("/api/v1/feeds/discovery"), reader, 7);
    EXPECT_EQ(ids.size(), 66);
    // A set drops duplicates, so the same size means that no id came twice.
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), 66);
    EXPECT_EQ(ids.first(), 32) << "团子 posted an hour ago";
    // A post published while paging does not shift the pages after it.
    const Json first = harness.call("GET", QStringLiteral("/api/v1/feeds/discovery?limit=5"), nullptr, reader).data();
    // Has to happen between the two reads, while the cursor of the first page is in hand.
    harness.call("POST", QStringLiteral("/api/v1/posts"), Json{{"content", "新的一条"}}, reader);
    const Json second = harness
                            .call("GET",
                                QStringLiteral("/api/v1/feeds/discovery?limit=5&cursor=%1")
                                    .arg(QString::fromStdString(first["next_cursor"].get<std::string>())),
                                nullptr, reader)
                            .data();
    // The second page starts at the sixth post of the earlier walk. Paging by a plain offset of 5
    // would give ids.at(4) again, as the new post pushes the others down by one.
    EXPECT_EQ(second["items"][0]["id"], ids.at(5));
}

TEST_F(FeedTest, FollowingHoldsThePostsOfFollowedCreatorsOnly)
{
    const QList<qint64> ids = walk(QStringLiteral("/api/v1/feeds/following"), reader, 20);
    ASSERT_FALSE(ids.isEmpty());
    // A limit of 50 takes all 17 posts in one page, so every one has its author checked.
    const Json page = harness.call("GET", QStringLiteral("/api/v1/feeds/following?limit=50"), nullptr, reader).data();
    for (const Json &post : page["items"]) {
        SCOPED_TRACE(post["id"].get<qint64>());
        EXPECT_TRUE(QList<qint64>({10004, 10006, 10007}).contains(post["author"]["id"].get<qint64>()));
        EXPECT_EQ(post["is_following"], true);
    }
    EXPECT_EQ(ids.size(), 17) << "six, six and five posts";
    harness.call("DELETE", QStringLiteral("/api/v1/me/followed-creators/10007"), nullptr, reader);
    // 17 - 5 = 12: unfollowing 10007 takes their five posts out of the feed at once.
    EXPECT_EQ(walk(QStringLiteral("/api/v1/feeds/following"), reader, 20).size(), 12);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/feeds/following")).code(), 40101);
}

TEST_F(FeedTest, TheReadsUnderTheCommentRuleAnswerAnObjectThatConfirmsIt)
{
    const QString creator = harness.tokenFor(10004);
    for (const char *path : {"/api/v1/home", "/api/v1/home?category=food", "/api/v1/feeds/discovery", "/api/v1/feeds/following",
             "/api/v1/me/posts", "/api/v1/me/bookmarks", "/api/v1/communities/201/posts", "/api/v1/users/10002/profile",
             "/api/v1/users/10004/posts", "/api/v1/creators/10004", "/api/v1/creators/10004/posts"}) {
        SCOPED_TRACE(path);
        // One of the paths has a query of its own, so the parameter is joined with & there and
        // with ? elsewhere.
        const Answer answer
            = harness.call("GET", QString::fromLatin1(path) + (QByteArray(path).contains('?') ? "&" : "?") + "comment_presentation=v2",
                nullptr, creator);
        ASSERT_EQ(answer.code(), 0) << answer.body.constData();
        ASSERT_TRUE(answer.data().is_object());
        EXPECT_EQ(answer.data()["comment_presentation"], "v2");
    }
}

TEST_F(FeedTest, OwnPostsFilterByTypeAndRefuseAnUnknownOne)
{
    const QString creator = harness.tokenFor(10004);
    // Six posts at four a page need two requests. The two types below give three and two, so at
    // least one post falls under neither.
    EXPECT_EQ(walk(QStringLiteral("/api/v1/me/posts"), creator, 4).size(), 6);
    EXPECT_EQ(walk(QStringLiteral("/api/v1/me/posts?post_type=creator"), creator, 4).size(), 3);
    EXPECT_EQ(walk(QStringLiteral("/api/v1/me/posts?post_type=community"), creator, 4).size(), 2);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/posts?post_type=video"), nullptr, creator).code(), 40001);
    // A cursor the server cannot use is an error, not a return to the first page.
    for (const char *cursor : {"abc", "YzE6MQ", "Zm9vOjE6Mg"}) {
        SCOPED_TRACE(cursor);
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/posts?cursor=") + QLatin1String(cursor), nullptr, creator)
                      .code(),
            40001);
    }
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/posts?limit=x"), nullptr, creator).code(), 40001);
}

TEST_F(FeedTest, BookmarksListTheLiveOnesAndNameTheOnesWhosePostIsGone)
{
    // Read before the test changes anything, because the last check counts from this list.
    QList<qint64> bookmarked = walk(QStringLiteral("/api/v1/me/bookmarks"), reader, 2);
    ASSERT_TRUE(bookmarked.contains(1));
    // The newest bookmark comes first.
    ASSERT_EQ(harness.call("PUT", QStringLiteral("/api/v1/posts/9/bookmark"), nullptr, reader).code(), 0);
    EXPECT_EQ(walk(QStringLiteral("/api/v1/me/bookmarks?group_id=all"), reader, 2).first(), 9);
    const Json page = harness.call("GET", QStringLiteral("/api/v1/me/bookmarks?limit=20"), nullptr, reader).data();
    EXPECT_TRUE(page["has_more"].is_boolean());
    EXPECT_TRUE(page["next_cursor"].is_null());

    const Json status = harness.call("GET", QStringLiteral("/api/v1/me/bookmarks/9/status"), nullptr, reader).data();
    EXPECT_EQ(status, (Json{{"post_id", "9"}, {"bookmarked", true}, {"group_id", nullptr}}));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/bookmarks/8/status"), nullptr, reader).data()["bookmarked"], false);

    // 10005 deletes the post with their own token; the reader's bookmark on it stays and moves
    // from the live list to the unavailable one.
    ASSERT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/post/9"), nullptr, harness.tokenFor(10005)).code(), 0);
    EXPECT_FALSE(walk(QStringLiteral("/api/v1/me/bookmarks"), reader, 20).contains(9));
    // The sample world's own gone post sits in a group; the newly gone one is newer.
    const Json gone = harness.call("GET", QStringLiteral("/api/v1/me/bookmarks/unavailable"), nullptr, reader).data();
    ASSERT_EQ(gone["items"].size(), 2u);
    EXPECT_EQ(gone["items"][0], (Json{{"unavailable", true}, {"post_id", "9"}, {"group_id", nullptr}}));
    EXPECT_EQ(gone["items"][1], (Json{{"unavailable", true}, {"post_id", "9001"}, {"group_id", "bg-travel"}}));
    // The gone bookmark can still be removed.
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v1/posts/9/bookmark"), nullptr, reader).data()["is_bookmarked"], false);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/bookmarks/unavailable"), nullptr, reader).data()["items"].size(), 1u);

    const Json groups = harness.call("GET", QStringLiteral("/api/v1/me/bookmark-groups"), nullptr, reader).data();
    EXPECT_EQ(groups["groups"].size(), 3u);
    EXPECT_EQ(groups["total_count"], 3);
    EXPECT_EQ(groups["group_limit"], 20);
    EXPECT_EQ(groups["can_reorder"], true);
    // Six of the live bookmarks sit in groups.
    EXPECT_EQ(groups["ungrouped_count"], qint64(bookmarked.size()) - 6);
}

// Builds a command with its nine keys, those a kind may need being null until the caller fills
// them in. The initialiser becomes a JSON object because each inner pair starts with a string.
Json bookmarkCommandBody(const char *id, qint64 revision, const char *kind)
{
    return { { "operation_id", id }, { "expected_revision", revision }, { "kind", kind }, { "group_id", nullptr },
        { "name", nullptr }, { "ordered_ids", nullptr }, { "post_id", nullptr }, { "target_group_id", nullptr },
        { "editable_group_ids", nullptr } };
}

TEST_F(FeedTest, BookmarkGroupCommandsAreAppliedOnceAndReadBack)
{
    // Gives back the data part even for a refused command, as the outcome is told by its state and
    // error_symbol.
    const auto send = [this](const Json &body) {
        return harness.call("POST", QStringLiteral("/api/v1/me/bookmark-groups/commands"), body, reader).data();
    };
    const Json before = harness.call("GET", QStringLiteral("/api/v1/me/bookmark-groups"), nullptr, reader).data();
    const qint64 revision = before["revision"].get<qint64>();

    // With R as the revision read above, this command moves it to R+1.
    Json create = bookmarkCommandBody("op-1", revision, "create_group");
    create["name"] = "读书清单";
    const Json created = send(create);
    ASSERT_EQ(created["state"], "succeeded");
    EXPECT_EQ(created["kind"], "create_group");
    EXPECT_EQ(created["result"]["revision"], revision + 1);
    EXPECT_EQ(created["result"]["groups"].size(), 4u);
    // The same operation again answers its first outcome instead of a second group.
    EXPECT_EQ(send(create), created);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/membership/operations/op-1"), nullptr, reader).data(), created);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/membership/operations/op-9"), nullptr, reader).data()["state"],
        "not_found");

    // A stale revision and a duplicate name (by case folding) are refused with their symbols.
    Json stale = bookmarkCommandBody("op-2", revision, "delete_group");
    stale["group_id"] = "bg-food";
    EXPECT_EQ(send(stale)["error_symbol"], "version_conflict");
    // Carries the current revision so that the name alone is at fault. The spaces around it do not
    // make it a new name.
    Json duplicate = bookmarkCommandBody("op-3", revision + 1, "rename_group");
    duplicate["group_id"] = "bg-food";
    duplicate["name"] = " 旅行灵感 ";
    const Json refused = send(duplicate);
    EXPECT_EQ(refused["state"], "rejected");
    EXPECT_EQ(refused["error_symbol"], "group_name_duplicate");

    // A bookmark moved into the new group, then out of every group; the order saved whole.
    const QString books = QString::fromStdString(created["result"]["groups"][3]["id"].get<std::string>());
    // Still R+1: the refused commands have not moved the revision.
    Json move = bookmarkCommandBody("op-4", revision + 1, "move_bookmark");
    move["post_id"] = "7";
    move["target_group_id"] = books.toStdString();
    ASSERT_EQ(send(move)["state"], "succeeded");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/bookmarks/7/status"), nullptr, reader).data()["group_id"],
        books.toStdString());
    // The move raised the revision to R+2. The order names all four groups, the new one first, and
    // its count of 1 is post 7.
    Json order = bookmarkCommandBody("op-5", revision + 2, "reorder_groups");
    order["ordered_ids"] = Json::array({ books.toStdString(), "bg-photo", "bg-food", "bg-travel" });
    const Json ordered = send(order);
    ASSERT_EQ(ordered["state"], "succeeded");
    EXPECT_EQ(ordered["result"]["groups"][0]["id"], books.toStdString());
    EXPECT_EQ(ordered["result"]["groups"][0]["count"], 1);
}

TEST_F(FeedTest, AnEndedMembershipChoosesItsEditableGroups)
{
    const QString lapsed = harness.tokenFor(10002);
    const Json groups = harness.call("GET", QStringLiteral("/api/v1/me/bookmark-groups"), nullptr, lapsed).data();
    EXPECT_EQ(groups["member_active"], false);
    EXPECT_EQ(groups["needs_editable_selection"], true);
    EXPECT_EQ(groups["can_reorder"], false);
    EXPECT_EQ(groups["editable_group_ids"].size(), 3u);
    // Three groups are editable before the choice, and the one at index 3 is not among them.
    EXPECT_EQ(groups["groups"][3]["editable"], false);
    Json choose = bookmarkCommandBody("op-e", groups["revision"].get<qint64>(), "set_editable_groups");
    choose["editable_group_ids"] = Json::array({ "bg-later" });
    const Json chosen
        = harness.call("POST", QStringLiteral("/api/v1/me/bookmark-groups/commands"), choose, lapsed).data();
    ASSERT_EQ(chosen["state"], "succeeded");
    // The choice replaces the earlier three instead of adding to them: bg-later is now the single
    // editable id, which opens index 3 and leaves index 0 closed.
    EXPECT_EQ(chosen["result"]["editable_group_ids"], Json::array({ "bg-later" }));
    EXPECT_EQ(chosen["result"]["groups"][3]["editable"], true);
    EXPECT_EQ(chosen["result"]["groups"][0]["editable"], false);
}

} // namespace
