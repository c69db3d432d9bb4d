/*
 * Checks how feed JSON becomes posts, comments, pages and comment contexts, without any network.
 * Literal JSON text is parsed and handed to a decoder, and the result is compared with expected
 * values, often through a table of cases. The loose flag and integer rules come first because the
 * records further down show the same behaviour. Most malformed values fall back to a default or
 * are skipped, while a comment's replies of the wrong type raise JsonTypeError.
 */
#include "api/feed/comment_context.h"
#include "api/feed/comment_item.h"
#include "api/feed/feed_cursor_page.h"
#include "utils/json_read.h"
#include "api/feed/feed_post.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

namespace {

// Cases are kept as text so that forms such as 1 and 1.0 reach the decoders as different JSON
// numbers.
Json feedRecordsParse(const char *text)
{
    return Json::parse(text);
}

TEST(FeedRecordRulesTest, FlagsAndIntegersFollowTheFeedRules)
{
    struct Case {
        // Holds JSON source, so a text value carries its own escaped quotes.
        const char *value;
        bool flag;
        // Empty where no integer can be read, which the lenient reader turns into 0.
        std::optional<qint64> integer;
    };
    // The two readers differ on purpose. A flag is true for true, a number equal to 1 (1.0 too) or
    // exactly the text "1", so " 1" is false. An integer may be text with blanks around it, a sign
    // or a hex prefix: "0x1F" gives 31. Numbers written with a fraction give nothing, even 12.0.
    // The largest 64-bit value is read, and one more gives nothing instead of wrapping.
    const std::vector<Case> cases = {
        { "true", true, std::nullopt },
        { "false", false, std::nullopt },
        { "1", true, 1 },
        { "1.0", true, std::nullopt },
        { "\"1\"", true, 1 },
        { "\"true\"", false, std::nullopt },
        { "\" 1\"", false, 1 },
        { "0", false, 0 },
        { "2", false, 2 },
        { "\"12\"", false, 12 },
        { "12.0", false, std::nullopt },
        { "12.5", false, std::nullopt },
        { "\"  7 \"", false, 7 },
        { "\"-3\"", false, -3 },
        { "\"+4\"", false, 4 },
        { "\"0x1F\"", false, 31 },
        { "\"word\"", false, std::nullopt },
        { "\"9223372036854775807\"", false, 9223372036854775807LL },
        { "\"9223372036854775808\"", false, std::nullopt },
        { "null", false, std::nullopt },
        { "[1]", false, std::nullopt },
        { "{}", false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const Json object = Json { { "k", Json::parse(c.value) } };
        EXPECT_EQ(JsonRead::lenientTrueOrOneText(object, "k"), c.flag);
        EXPECT_EQ(JsonRead::toParsedInt(object, "k"), c.integer);
        // Here 0 can mean a real zero or an unreadable value; toParsedInt is the reader that keeps
        // the two apart.
        EXPECT_EQ(JsonRead::lenientParsedInt(object, "k"), c.integer.value_or(0));
    }
    // A missing key and a container that is not an object are both tolerated.
    EXPECT_FALSE(JsonRead::lenientTrueOrOneText(Json::object(), "k"));
    EXPECT_EQ(JsonRead::lenientParsedInt(Json::array(), "k"), 0);
}

TEST(FeedCursorPageTest, ItemsListAndPagingKeys)
{
    struct Case {
        const char *name;
        const char *json;
        QList<qint64> ids;
        std::optional<QString> next;
        bool hasMore;
        std::optional<qint64> commentCount;
    };
    // Fallback depends on whether a key is there, not on how useful its value is. A null items
    // list falls back to list, but an items object blocks it and yields nothing. Likewise has_more
    // false wins over hasMore true. An empty cursor becomes no cursor, and the number 7 becomes
    // the text "7".
    const std::vector<Case> cases = {
        { "items null falls back to list", R"({"items":null,"list":[{"id":1},{"id":2}]})", { 1, 2 }, std::nullopt,
            false, std::nullopt },
        { "items object does not fall back", R"({"items":{"id":1},"list":[{"id":2}]})", {}, std::nullopt, false,
            std::nullopt },
        { "non-object elements skipped", R"({"items":[3,"x",{"id":4},null]})", { 4 }, std::nullopt, false,
            std::nullopt },
        { "snake case keys", R"({"items":[],"next_cursor":"c2","has_more":"1","comment_count":"9"})", {},
            QStringLiteral("c2"), true, 9 },
        { "camel case fallbacks", R"({"nextCursor":"c3","hasMore":1.0,"commentCount":4})", {}, QStringLiteral("c3"),
            true, 4 },
        { "has_more text true is false", R"({"has_more":"true","next_cursor":""})", {}, std::nullopt, false,
            std::nullopt },
        { "snake wins over camel", R"({"has_more":false,"hasMore":true,"next_cursor":7,"nextCursor":"x"})", {},
            QStringLiteral("7"), false, std::nullopt },
        { "not an object", R"([1,2])", {}, std::nullopt, false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The element decoder is passed in, so the same page function serves posts here and
        // comments further down.
        const CursorPage<FeedPost> page = cursorPageFromJson(feedRecordsParse(c.json), &FeedPost::fromJson);
        // Comparing the collected ids checks both the order and which elements were skipped.
        QList<qint64> ids;
        for (const FeedPost &post : page.items)
            ids.append(post.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(page.nextCursor, c.next);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.commentCount, c.commentCount);
    }
}

TEST(FeedPostTest, DecodesAFullPost)
{
    // Mixes numbers, numeric texts, padded texts and wrong types in one post, so that one decode
    // meets many rules at once.
    const FeedPost post = FeedPost::fromJson(feedRecordsParse(R"({
        "id": "42", "post_type": "creator", "author": {"id": 7, "display_name": "小北", "avatar_url": " https://a/x.png ",
        "is_deleted_user": "1"}, "title": "标题", "content_preview": "预览", "content": "正文",
        "cover_display_url": "", "cover_url": "  https://cdn/c.jpg  ",
        "assets": [{"display_url": " ", "url": "https://cdn/1.jpg"}, {"asset_url": ""}, "x"],
        "asset_count": 2,
        "topics": [{"id": 0, "name": "零"}, {"id": 3, "name": ""}, {"id": "5", "name": "旅行", "sort_order": 1}, 9],
        "community": {"id": 11}, "creator_id": "88", "location_text": "", "show_location": 1,
        "published_at": "2026-12-16T08:00:00", "published_at_utc": "2026-12-16T00:30:00Z",
        "view_count": "100", "like_count": " 7 ", "comment_count": 12.0,
        "is_liked": true, "viewer": {"is_liked": 1, "is_bookmarked": "1", "is_following": true},
        "is_following": "1"})"));
    EXPECT_EQ(post.id, 42);
    EXPECT_EQ(post.postType, QStringLiteral("creator"));
    EXPECT_EQ(post.author, (FeedAuthor { 7, QStringLiteral("小北"), QStringLiteral("https://a/x.png"), true }));
    // The empty cover_display_url is passed over for cover_url, which is trimmed.
    EXPECT_EQ(post.coverUrl, QStringLiteral("https://cdn/c.jpg"));
    // The first asset has a blank display_url and falls back to url. The second has just an empty
    // address and the third is not an object, so both are dropped.
    EXPECT_EQ(post.assets, QStringList { QStringLiteral("https://cdn/1.jpg") });
    // Taken from asset_count, not from the list, which kept a single address.
    EXPECT_EQ(post.assetCount, 2);
    // Of four entries one survives: id 0, an empty name and the bare 9 are each dropped.
    ASSERT_EQ(post.topics.size(), 1);
    EXPECT_EQ(post.topics.front(), (ContentTopic { 5, QStringLiteral("旅行") }));
    EXPECT_EQ(post.community, (FeedCommunity { 11, QStringLiteral("社区") }));
    EXPECT_EQ(post.creatorId, 88);
    EXPECT_EQ(post.locationText, std::nullopt);
    EXPECT_TRUE(post.showLocation);
    // The UTC companion carries a zone and wins over published_at. The two name different moments
    // here, so a mix-up would show.
    EXPECT_EQ(post.publishedAt, Instant::parseIso(QStringLiteral("2026-12-16T00:30:00Z")));
    EXPECT_EQ(post.viewCount, 100);
    EXPECT_EQ(post.likeCount, 7);
    // The number 12.0 is not accepted as an integer, so the count falls to 0.
    EXPECT_EQ(post.commentCount, 0);
    EXPECT_TRUE(post.isLiked);
    // This flag appears just inside viewer, so it shows that viewer is read.
    EXPECT_TRUE(post.isBookmarked);
    EXPECT_TRUE(post.isFollowing);
}

TEST(FeedPostTest, DefaultsAndFallbacks)
{
    const FeedPost bare = FeedPost::fromJson(feedRecordsParse(R"({"is_liked": true, "community": null,
        "published_at": "2026-12-16T08:00:00", "published_at_utc": "2026-12-16T00:30:00"})"));
    EXPECT_EQ(bare.postType, QStringLiteral("personal"));
    EXPECT_EQ(bare.author, (FeedAuthor { 0, QStringLiteral("已注销用户"), QString(), false }));
    // For a post the top-level is_liked does not count when viewer is missing. Comments differ:
    // they do fall back to the top level.
    EXPECT_FALSE(bare.isLiked);
    EXPECT_FALSE(bare.isBookmarked);
    EXPECT_EQ(bare.community, std::nullopt);
    // A companion time without a zone is ignored; the plain time is local.
    EXPECT_EQ(bare.publishedAt, Instant::parseIso(QStringLiteral("2026-12-16T08:00:00")));

    const FeedPost odd = FeedPost::fromJson(feedRecordsParse(R"({"author": {"display_name": "", "nickname": "n"},
        "community": "x", "location_text": " ", "title": 5, "published_at": "soon"})"));
    // A display name that is present but empty still blocks the nickname, which is used when the
    // key is absent, as checked below.
    EXPECT_EQ(odd.author.displayName, QString());
    // Null means no community, while a value of the wrong type still gives one with default
    // contents.
    EXPECT_EQ(odd.community, (FeedCommunity { 0, QStringLiteral("社区") }));
    // A single blank is kept as it is; the empty text in the full post gave no location.
    EXPECT_EQ(odd.locationText, QStringLiteral(" "));
    EXPECT_EQ(odd.title, QStringLiteral("5"));
    EXPECT_EQ(odd.publishedAt, std::nullopt);

    EXPECT_EQ(FeedAuthor::fromJson(feedRecordsParse(R"({"nickname": "昵称"})")).displayName, QStringLiteral("昵称"));
    FeedPost expectedBare;
    // A default-built author has no name, whereas decoding fills in the placeholder, so it must be
    // set before comparing.
    expectedBare.author.displayName = QStringLiteral("已注销用户");
    EXPECT_EQ(FeedPost::fromJson(Json::array()), expectedBare);
}

TEST(FeedPostTest, CopyWithChangesOnlyTheGivenValues)
{
    FeedPost post;
    post.id = 3;
    post.title = QStringLiteral("t");
    post.likeCount = 4;
    post.isFollowing = true;
    // Designated initializers must follow the declaration order of the members. Values not named
    // here keep what the post had.
    const FeedPost changed = post.copyWith({ .likeCount = 5, .isLiked = true });
    EXPECT_EQ(changed.likeCount, 5);
    EXPECT_TRUE(changed.isLiked);
    EXPECT_TRUE(changed.isFollowing);
    EXPECT_EQ(changed.title, QStringLiteral("t"));
    EXPECT_EQ(post.copyWith({}), post);
}

TEST(CommentItemTest, DeletionLikesAndReplies)
{
    struct Case {
        const char *name;
        const char *json;
        bool deleted;
        bool liked;
    };
    // Any one sign of deletion is enough, so status "deleted" beats a published state. For likes,
    // viewer decides when it holds the key, even with false; an empty viewer leaves the decision
    // to the top-level flag.
    const std::vector<Case> cases = {
        { "temporarily hidden", R"({"presentation_state":"temporarily_hidden"})", true, false },
        { "published but status deleted", R"({"presentation_state":"published","status":"deleted"})", true, false },
        { "is_deleted text 1", R"({"is_deleted":"1"})", true, false },
        { "published", R"({"presentation_state":"published"})", false, false },
        { "no keys", R"({})", false, false },
        { "top-level like without viewer", R"({"is_liked":true})", false, true },
        { "viewer wins over top level", R"({"is_liked":true,"viewer":{"is_liked":false}})", false, false },
        { "viewer without the key", R"({"is_liked":1,"viewer":{}})", false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommentItem comment = CommentItem::fromJson(feedRecordsParse(c.json));
        EXPECT_EQ(comment.isDeleted, c.deleted);
        EXPECT_EQ(comment.isLiked, c.liked);
    }

    const CommentItem root = CommentItem::fromJson(feedRecordsParse(R"({"id": 1, "reply_count": "2",
        "presentation_state": "published", "created_at": "2026-12-16T08:00:00+08:00",
        "replies": [{"id": 2, "parent_id": 1, "reply_to_comment_id": "1", "reply_to_author": {"id": 9},
        "content": "回复"}, 5, {"id": 3, "reply_to_author": "x"}],
        "replies_next_cursor": "r2", "replies_has_more": 1})"));
    // The comment has no content key, so it gets the text for a deleted comment although its state
    // is published.
    EXPECT_EQ(root.content, QStringLiteral("该评论已删除"));
    EXPECT_EQ(root.presentationState, QStringLiteral("published"));
    // 08:00 at +08:00 is 00:00 UTC, so the two texts name the same instant.
    EXPECT_EQ(root.createdAt, Instant::parseIso(QStringLiteral("2026-12-16T00:00:00Z")));
    EXPECT_EQ(root.parentId, std::nullopt);
    // The bare 5 between the two replies is skipped.
    ASSERT_EQ(root.replies.size(), 2);
    EXPECT_EQ(root.replies[0].parentId, 1);
    EXPECT_EQ(root.replies[0].replyToCommentId, 1);
    EXPECT_EQ(root.replies[0].replyToAuthor->id, 9);
    // An author of the wrong type gives no author here, not a placeholder one.
    EXPECT_EQ(root.replies[1].replyToAuthor, std::nullopt);
    EXPECT_EQ(root.repliesNextCursor, QStringLiteral("r2"));
    EXPECT_TRUE(root.repliesHasMore);

    // Passing an empty optional clears the cursor, while leaving the member out keeps "r2". The
    // change set must keep these two cases apart.
    const CommentItem cleared = root.copyWith({ .repliesNextCursor = std::optional<QString>() });
    EXPECT_EQ(cleared.repliesNextCursor, std::nullopt);
    EXPECT_EQ(root.copyWith({ .replyCount = 5 }).repliesNextCursor, QStringLiteral("r2"));

    EXPECT_THROW((void)CommentItem::fromJson(feedRecordsParse(R"({"replies":"x"})")), JsonTypeError);
    // One bad comment fails the whole page, even though the first element is fine. Null replies,
    // by contrast, count as none.
    EXPECT_THROW((void)cursorPageFromJson(feedRecordsParse(R"({"items":[{"id":1},{"replies":{}}]})"),
                     &CommentItem::fromJson),
        JsonTypeError);
    EXPECT_TRUE(CommentItem::fromJson(feedRecordsParse(R"({"replies":null})")).replies.isEmpty());
}

TEST(CommentContextTest, CommentsOnlyWhenAvailable)
{
    const Json both = feedRecordsParse(R"({"root_comment":{"id":1},"target_comment":{"id":2},"reason":"gone"})");
    // Assigning copies the JSON, so the edits below leave the shared starting value unchanged.
    Json unavailable = both;
    unavailable["available"] = false;
    // Both comments were supplied, yet the result equals an empty context because available is
    // false.
    EXPECT_EQ(CommentContext::fromJson(unavailable), CommentContext());
    Json available = both;
    available["available"] = "1";
    // A target of the wrong type is dropped by itself; the root comment is still decoded.
    available["target_comment"] = "2";
    const CommentContext context = CommentContext::fromJson(available);
    EXPECT_TRUE(context.available);
    EXPECT_EQ(context.rootComment->id, 1);
    EXPECT_EQ(context.targetComment, std::nullopt);
}

} // namespace
