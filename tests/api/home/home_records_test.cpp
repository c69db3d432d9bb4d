/*
 * Decodes home page JSON into value records and compares the resulting fields with expected
 * values. The literals go through HomeContent::fromServerJson with one fixed instant as the
 * present, so age labels do not depend on when the tests run. The first test pins the number and
 * flag readers in JsonRead, and later tests show the same leniency in the record fields. The
 * others cover fallbacks for missing names and pictures, the step from a home post to a FeedPost,
 * the age labels and list equality. No server is involved.
 */
#include "api/feed/feed_post.h"
#include "api/home/home_content.h"
#include "api/home/home_post.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Counted in microseconds. The post dated 22:30 on the evening before is 90 minutes old against
// this instant, so moving it would change that post's expected label.
const Instant kHomeTestNow = Instant::fromMicros(1'704'067'200'000'000); // 2024-01-01T00:00:00Z

HomeContent homeDecoded(const char *data)
{
    return HomeContent::fromServerJson(Json::parse(data), kHomeTestNow);
}

TEST(HomeRecordsTest, ValueRulesOfTheHomeFamily)
{
    // One object read three ways. An empty integer means the value was refused as an integer, and
    // flag is judged separately from it.
    struct Case {
        const char *json;
        std::optional<qint64> integer;
        bool flag;
    };
    // Digits in text count as an integer, but a fraction or trailing letters do not. The two
    // readings part on 1.0, which is no integer yet still a true flag, and on the text "1", which
    // is an integer but no flag.
    const std::vector<Case> cases = {
        { R"({"v":12})", 12, false },
        { R"({"v":"12"})", 12, false },
        { R"({"v":12.5})", std::nullopt, false },
        { R"({"v":"12a"})", std::nullopt, false },
        { R"({"v":true})", std::nullopt, true },
        { R"({"v":1})", 1, true },
        { R"({"v":1.0})", std::nullopt, true },
        { R"({"v":2})", 2, false },
        { R"({"v":"1"})", 1, false },
        { R"({"v":"true"})", std::nullopt, false },
        { R"({"v":null})", std::nullopt, false },
        { R"({})", std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const Json json = Json::parse(c.json);
        EXPECT_EQ(JsonRead::toParsedInt(json, "v"), c.integer);
        // The lenient reader folds a refused or missing value into 0, so its caller cannot tell
        // that from a real zero.
        EXPECT_EQ(JsonRead::lenientParsedInt(json, "v"), c.integer.value_or(0));
        EXPECT_EQ(JsonRead::lenientTrueOrOne(json, "v"), c.flag);
    }
}

TEST(HomeRecordsTest, EmptyDataHasOnlyTheFixedTab)
{
    const HomeContent content = homeDecoded("{}");
    // The decoder adds the recommend tab itself, so even an empty object yields one category.
    ASSERT_EQ(content.categories.size(), 1);
    // The outer parentheses keep the commas inside the braces from being taken as extra macro
    // arguments.
    EXPECT_EQ(content.categories.front(), (HomeCategory { QStringLiteral("recommend"), QStringLiteral("推荐") }));
    EXPECT_TRUE(content.banners.isEmpty());
    EXPECT_TRUE(content.categoryOperations.isEmpty());
    EXPECT_TRUE(content.featuredCreators.isEmpty());
    EXPECT_TRUE(content.newCreatorPosts.isEmpty());
}

TEST(HomeRecordsTest, CategoriesAndBanners)
{
    // A blank name falls back to the key, an entry without a key is dropped, code wins over
    // category, and the bare string is skipped. Fixed tab, game, recommend and art make 4.
    const HomeContent content = homeDecoded(R"({
        "categories": [{"category": "game", "name": "  "}, {"name": "无键"}, {"code": "recommend", "name": "推荐"},
                       {"code": "art", "category": "x", "name": " 绘画 "}, "skip"],
        "banners": [{"id": "3", "title": "t", "target_type": "creator", "creator_id": "15", "activity_id": "9a"},
                    {"id": 4, "cover_url": " https://x/b.png ", "target_value": "https://x"}],
        "category_operations": {"id": 1}})");
    ASSERT_EQ(content.categories.size(), 4);
    EXPECT_EQ(content.categories[1], (HomeCategory { QStringLiteral("game"), QStringLiteral("game") }));
    // A recommend entry sent by the server is kept beside the fixed one; duplicates are not
    // merged.
    EXPECT_EQ(content.categories[2], content.categories[0]);
    EXPECT_EQ(content.categories[3], (HomeCategory { QStringLiteral("art"), QStringLiteral("绘画") }));

    ASSERT_EQ(content.banners.size(), 2);
    const HomeBanner &first = content.banners[0];
    EXPECT_EQ(first.id, 3);
    // This banner has no cover_url, so it gets the bundled picture.
    EXPECT_EQ(first.imageUrl, QStringLiteral("assets/images/optimized/figma/home_banner.webp"));
    EXPECT_EQ(first.targetType, QStringLiteral("creator"));
    EXPECT_EQ(first.targetUrl, std::nullopt);
    EXPECT_EQ(first.creatorId, 15);
    // "9a" does not parse whole, so the id is absent rather than 9 or 0, while the text "15" above
    // is accepted.
    EXPECT_EQ(first.activityId, std::nullopt);
    EXPECT_EQ(content.banners[1].imageUrl, QStringLiteral("https://x/b.png"));
    EXPECT_EQ(content.banners[1].targetUrl, QStringLiteral("https://x"));
    // An object where a list belongs gives an empty list and does not fail the whole decode.
    EXPECT_TRUE(content.categoryOperations.isEmpty());
}

TEST(HomeRecordsTest, FeaturedCreators)
{
    const HomeContent content = homeDecoded(R"({"featured_creators": [
        {"id": "8", "follower_count": "1200", "is_following": "true",
         "main_interests": [{"name": " 游戏 "}, {"name": ""}, {}, {"name": " 绘画"}, {"name": "音乐 "}, {"name": "舞蹈"}]},
        {"display_name": "", "avatar_url": " https://x/a.png ", "is_following": 1},
        {"display_name": null, "is_following": 2}]})");
    ASSERT_EQ(content.featuredCreators.size(), 3);
    const HomeCreator &first = content.featuredCreators[0];
    EXPECT_EQ(first.id, 8);
    EXPECT_EQ(first.name, QStringLiteral("未命名 UP 主"));
    // Interest names are trimmed, empty ones skipped, and the first three joined, so 舞蹈 in fourth
    // place is left out.
    EXPECT_EQ(first.tag, QStringLiteral("游戏 · 绘画 · 音乐"));
    EXPECT_EQ(first.avatarUrl, QStringLiteral("assets/images/optimized/figma/mine_avatar.webp"));
    EXPECT_EQ(first.followerCount, 1200);
    // True although the input says nothing about verification.
    EXPECT_TRUE(first.verified);
    EXPECT_FALSE(first.isFollowing);
    // An empty name that was sent stays empty; the placeholder is for a missing or null one.
    EXPECT_EQ(content.featuredCreators[1].name, QString());
    EXPECT_EQ(content.featuredCreators[1].avatarUrl, QStringLiteral("https://x/a.png"));
    EXPECT_TRUE(content.featuredCreators[1].isFollowing);
    EXPECT_EQ(content.featuredCreators[2].name, QStringLiteral("未命名 UP 主"));
    EXPECT_FALSE(content.featuredCreators[2].isFollowing);
}

TEST(HomeRecordsTest, NewCreatorPostsAndTheirFeedPost)
{
    // The two times differ by 30 minutes and the two ids are 7 and 70, so reading the wrong field
    // shows up in the checks below.
    const HomeContent content = homeDecoded(R"({"new_creator_posts": [
        {"id": 5, "creator_id": "7", "title": "标题", "content_preview": "预览", "cover_url": " c.png ",
         "published_at": "2023-12-31 23:00:00", "published_at_utc": "2023-12-31T22:30:00.123456Z",
         "like_count": "3", "comment_count": 2.5, "is_following": 1,
         "author": {"id": 70, "display_name": "作者"}, "viewer": {"is_liked": true, "is_bookmarked": "1"}},
        {"id": 6, "author": "gone", "viewer": []}]})");
    ASSERT_EQ(content.newCreatorPosts.size(), 2);
    const HomePost &post = content.newCreatorPosts[0];
    EXPECT_EQ(post.creatorId, 7);
    EXPECT_EQ(post.creatorName, QStringLiteral("作者"));
    // The UTC field wins over published_at, and its microseconds are cut to milliseconds.
    EXPECT_EQ(post.publishedAt, QStringLiteral("2023-12-31T22:30:00.123Z"));
    // 90 minutes is counted in whole hours, rounded down to 1.
    EXPECT_EQ(post.joinedLabel, QStringLiteral("1小时前"));
    EXPECT_EQ(post.coverUrl, QStringLiteral("c.png"));
    EXPECT_EQ(post.likeCount, 3);
    EXPECT_EQ(post.commentCount, 0);
    EXPECT_TRUE(post.isFollowing);
    EXPECT_TRUE(post.isLiked);
    // The text "1" is not a flag, although the number 1 is one for is_following.
    EXPECT_FALSE(post.isBookmarked);
    EXPECT_EQ(post.authorId, 70);
    EXPECT_EQ(post.postType, QStringLiteral("creator"));

    // An author or viewer of the wrong JSON type does not drop the post; it decodes with
    // placeholders.
    const HomePost &orphan = content.newCreatorPosts[1];
    EXPECT_EQ(orphan.creatorName, QStringLiteral("已注销用户"));
    EXPECT_EQ(orphan.authorId, 0);
    EXPECT_EQ(orphan.avatarUrl, QStringLiteral("assets/images/optimized/figma/mine_avatar.webp"));
    EXPECT_EQ(orphan.publishedAt, std::nullopt);
    EXPECT_EQ(orphan.joinedLabel, QStringLiteral("刚刚发布"));

    // The conversion parses the stored text back into an Instant, so the time keeps millisecond
    // precision only.
    const FeedPost feed = post.interactionPost();
    EXPECT_EQ(feed.id, 5);
    EXPECT_EQ(feed.postType, QStringLiteral("creator"));
    EXPECT_EQ(feed.creatorId, 7);
    EXPECT_EQ(feed.author.displayName, QStringLiteral("作者"));
    EXPECT_EQ(feed.contentPreview, QStringLiteral("预览"));
    EXPECT_EQ(feed.publishedAt, Instant::parseIso(QStringLiteral("2023-12-31T22:30:00.123Z")));
    EXPECT_EQ(feed.likeCount, 3);
    EXPECT_TRUE(feed.isLiked);
    EXPECT_FALSE(feed.isBookmarked);
    EXPECT_TRUE(feed.isFollowing);
    EXPECT_EQ(orphan.interactionPost().author.avatarUrl,
        QStringLiteral("assets/images/optimized/figma/mine_avatar.webp"));
}

TEST(HomeRecordsTest, PublishedLabel)
{
    struct Case {
        std::chrono::seconds ago;
        const char *label;
    };
    // The rows sit on both sides of each unit change: 59min 59s is still 59 minutes, and 60min
    // becomes one hour. A time in the future, as with -5min, reads as just published.
    const std::vector<Case> cases = {
        { 30s, "刚刚发布" },
        { 60s, "1分钟前" },
        { 59min + 59s, "59分钟前" },
        { 60min, "1小时前" },
        { 23h + 59min, "23小时前" },
        { 24h, "1天前" },
        { 49h, "2天前" },
        { -5min, "刚刚发布" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString at = (kHomeTestNow - c.ago).toIsoUtc();
        EXPECT_EQ(HomePost::publishedLabel(at, kHomeTestNow), QString::fromUtf8(c.label));
    }
    // Text that is no time gets the same label as a missing time.
    EXPECT_EQ(HomePost::publishedLabel(QStringLiteral("不是时间"), kHomeTestNow), QStringLiteral("刚刚发布"));
    EXPECT_EQ(HomePost::publishedLabel(std::nullopt, kHomeTestNow), QStringLiteral("刚刚发布"));
}

TEST(HomeRecordsTest, EqualityFollowsListOrder)
{
    // Same creators in reverse order: order is part of equality.
    const HomeContent a = homeDecoded(R"({"featured_creators": [{"id": 1}, {"id": 2}]})");
    const HomeContent b = homeDecoded(R"({"featured_creators": [{"id": 2}, {"id": 1}]})");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, homeDecoded(R"({"featured_creators": [{"id": 1}, {"id": 2}]})"));
}

} // namespace
