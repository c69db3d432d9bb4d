/*
 * Checks the static route table without a router: its order and uniqueness, which pattern a
 * location matches, and how ids and query values are read from the match. The order is part of the
 * contract, because a literal path and a parameter pattern can fit the same location and the
 * earlier entry wins.
 */
#include "routes/route_table.h"

#include "constants/routes/app_routes.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(RouteTableTest, HoldsItsTopLevelRoutesFirstThenTheFiveBranches)
{
    const auto &entries = RouteTable::entries();
    int topLevel = 0;
    QSet<QString> patterns;
    QSet<QString> names;
    for (const RouteEntry &entry : entries) {
        EXPECT_FALSE(patterns.contains(entry.pattern)) << entry.pattern.toStdString();
        patterns.insert(entry.pattern);
        if (entry.name) {
            EXPECT_FALSE(names.contains(*entry.name)) << entry.name->toStdString();
            names.insert(*entry.name);
        }
        if (entry.branch < 0) {
            // The pointer difference is the index of the entry. It equals the number of top-level
            // routes seen so far only if no branch entry came before: a top-level route at index 5
            // behind one branch entry would find a count of 4. The loop must bind by reference for
            // this to work.
            EXPECT_EQ(topLevel, &entry - entries.data()) << "top-level routes come first";
            ++topLevel;
        }
    }
    EXPECT_EQ(topLevel, RouteTable::kTopLevelRouteCount);
    for (int branch = 0; branch < RouteTable::kBranchCount; ++branch) {
        const RouteEntry *root = RouteTable::entryFor(RouteTable::branchRoots().at(branch));
        // An assertion that stops the test, as the next lines dereference the pointer.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->branch, branch);
        EXPECT_TRUE(root->isBranchRoot());
    }
    // These routes belong to a tab but open above the shell, while the settings page stays inside
    // the stack of its tab.
    EXPECT_TRUE(RouteTable::entryNamed(QStringLiteral("mine-creator-homepage-settings"))->onRootNavigator);
    EXPECT_TRUE(RouteTable::entryFor(QStringLiteral("/mine/help"))->onRootNavigator);
    EXPECT_FALSE(RouteTable::entryFor(QStringLiteral("/mine/settings"))->onRootNavigator);
}

TEST(RouteTableTest, MatchesTheEarlierPatternAndDecodesTextIds)
{
    struct Row {
        QString location;
        const char *pattern;
    };
    // The literal paths come with parameter patterns that would also fit them: "manage" could be
    // read as a :group_id and "create" as a :chat_group_id. The query is not part of the match, as
    // the hall of fame row shows.
    const Row rows[] = {
        { QStringLiteral("/mine/bookmark-groups/manage"), "/mine/bookmark-groups/manage" },
        { QStringLiteral("/mine/bookmark-groups/editable"), "/mine/bookmark-groups/editable" },
        { AppRoutes::bookmarkGroupPath(QStringLiteral("g1")), "/mine/bookmark-groups/:group_id" },
        { QStringLiteral("/chat-groups/create"), "/chat-groups/create" },
        { AppRoutes::chatGroupDetailPath(5), "/chat-groups/:chat_group_id" },
        { AppRoutes::chatGroupSettingsPath(5), "/chat-groups/:chat_group_id/settings" },
        { QStringLiteral("/home/hall-of-fame?category=x"), "/home/hall-of-fame" },
        { QStringLiteral("/home/activity"), "/home/activity" },
        { QStringLiteral("/mine/notifications/help"), "/mine/notifications/help" },
        { AppRoutes::companionReservePath(QStringLiteral("p/1")), "/companion/products/:product_id/reserve" },
        { AppRoutes::c2cConversationPath(QStringLiteral("a#b"), QStringLiteral("t")),
            "/conversations/:conversation_kind/:conversation_id" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.location.toStdString());
        const auto state = RouteTable::match(row.location);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->pattern, QString::fromUtf8(row.pattern));
    }
    // The slash in the id must not split the path into one more segment. The path helper encodes
    // it, the match still sees one segment, and pathParameter gives the decoded id back.
    EXPECT_EQ(RouteTable::match(AppRoutes::companionReservePath(QStringLiteral("p/1")))->pathParameter(
                  QStringLiteral("product_id")),
        QStringLiteral("p/1"));
    // An unencoded # would start the fragment and cut the id off after "a".
    EXPECT_EQ(RouteTable::match(AppRoutes::c2cConversationPath(QStringLiteral("a#b")))
                  ->pathParameter(QStringLiteral("conversation_id")),
        QStringLiteral("a#b"));
    // An empty segment does not fill a path parameter.
    EXPECT_FALSE(RouteTable::match(QStringLiteral("/s/")));
    EXPECT_FALSE(RouteTable::match(QStringLiteral("/nowhere")));
}

TEST(RouteTableTest, ReadsIntegerIdsStrictlyAndQueriesLeniently)
{
    // In the title the plus reads as a space and %26 as an ampersand, giving "a b&c". The encoded
    // ampersand does not start a new parameter, so the query is split before it is decoded.
    const auto post = RouteTable::match(QStringLiteral("/posts/12?comment_id=x&title=a+b%26c"));
    ASSERT_TRUE(post);
    EXPECT_EQ(post->integerId(QStringLiteral("post_id")), 12);
    // A malformed query number reads as absent and does not spoil the match, so the post itself
    // can still open.
    EXPECT_EQ(post->queryInteger(QStringLiteral("comment_id")), std::nullopt);
    EXPECT_EQ(post->queryValue(QStringLiteral("title")), QStringLiteral("a b&c"));
    EXPECT_EQ(post->queryValue(QStringLiteral("missing")), std::nullopt);
    // The match succeeds whatever the id looks like; it is the integer read that fails, and the
    // caller has to handle that.
    EXPECT_EQ(RouteTable::match(QStringLiteral("/posts/abc"))->integerId(QStringLiteral("post_id")), std::nullopt);
    EXPECT_EQ(RouteTable::match(QStringLiteral("/posts/1?comment_id=5"))->queryInteger(QStringLiteral("comment_id")), 5);
}

} // namespace
