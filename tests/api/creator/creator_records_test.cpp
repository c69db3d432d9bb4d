/*
 * Checks how creator records are read from JSON that may be incomplete or of the wrong type, and
 * how their copies are made. Unusable values fall back to a default, an empty list or no value
 * instead of failing the whole record. A detail contains a summary and adds nested records with
 * fallbacks of their own, while copies change only what the caller names. The tests call fromJson
 * and copyWith directly, so no network or session is involved.
 */
#include "api/creator/creator_detail.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_summary.h"

#include <gtest/gtest.h>

namespace {

TEST(CreatorRecordsTest, SummaryFieldsFollowTheLenientRules)
{
    // Pairs one small JSON object with the check that belongs to it, so a case can test just the
    // fields it sets.
    struct Row {
        const char *name;
        Json json;
        std::function<void(const CreatorSummary &)> check;
    };
    // Captured by reference in the first checks, which is fine because the rows run inside this
    // same test.
    const QString unnamed = QStringLiteral("未命名 UP 主");
    const std::vector<Row> rows = {
        { "absent name", Json::object(), [&](const CreatorSummary &s) { EXPECT_EQ(s.displayName, unnamed); } },
        { "null name", { { "display_name", nullptr } },
            [&](const CreatorSummary &s) { EXPECT_EQ(s.displayName, unnamed); } },
        { "empty name stays empty", { { "display_name", "" } },
            [](const CreatorSummary &s) { EXPECT_EQ(s.displayName, QString()); } },
        { "numeric name as text", { { "display_name", 42 } },
            [](const CreatorSummary &s) { EXPECT_EQ(s.displayName, QStringLiteral("42")); } },
        { "following as text 1", { { "is_following", "1" } },
            [](const CreatorSummary &s) { EXPECT_TRUE(s.isFollowing); } },
        { "following as number 1", { { "is_following", 1 } },
            [](const CreatorSummary &s) { EXPECT_TRUE(s.isFollowing); } },
        { "following as text true", { { "is_following", "true" } },
            [](const CreatorSummary &s) { EXPECT_FALSE(s.isFollowing); } },
        { "count as text", { { "follower_count", "42" } },
            [](const CreatorSummary &s) { EXPECT_EQ(s.followerCount, 42); } },
        { "count as a fraction", { { "follower_count", 42.0 }, { "post_count", "3.5" }, { "like_count", "abc" } },
            [](const CreatorSummary &s) {
                // Counts must be whole: the floating 42.0, the text "3.5" and the text "abc" all
                // read as 0, while the text "42" in the row above reads as 42.
                EXPECT_EQ(s.followerCount, 0);
                EXPECT_EQ(s.postCount, 0);
                EXPECT_EQ(s.likeCount, 0);
            } },
        { "id as text", { { "id", "15" } }, [](const CreatorSummary &s) { EXPECT_EQ(s.id, 15); } },
        { "contacts not an object", { { "contacts", "x" } },
            [](const CreatorSummary &s) { EXPECT_FALSE(s.contacts.hasAny()); } },
        { "blank contacts", { { "contacts", { { "weibo", " \u3000" }, { "bilibili", nullptr } } } },
            [](const CreatorSummary &s) { EXPECT_FALSE(s.contacts.hasAny()); } },
        { "one contact", { { "contacts", { { "xiaohongshu", "xhs" } } } },
            [](const CreatorSummary &s) { EXPECT_TRUE(s.contacts.hasAny()); } },
        { "interests skip non-objects",
            { { "main_interests", Json::array({ { { "name", "摄影" } }, "x", 3, Json::object() }) },
                { "categories", "x" } },
            [](const CreatorSummary &s) {
                // Of the four entries, the text and the number are skipped. The empty object stays
                // and gets an empty name, so two remain. The size is asserted first because the
                // entries are indexed next.
                ASSERT_EQ(s.mainInterests.size(), 2);
                EXPECT_EQ(s.mainInterests[0].name, QStringLiteral("摄影"));
                EXPECT_EQ(s.mainInterests[1].name, QString());
                EXPECT_TRUE(s.categories.isEmpty());
            } },
        { "start date", { { "started_at", "2024-05-01T12:30:00+08:00" } },
            [](const CreatorSummary &s) {
                ASSERT_TRUE(s.startedAt);
                // The offset is applied on reading: 12:30 at +08:00 is 04:30 in UTC.
                EXPECT_EQ(s.startedAt->toIsoUtc(), QStringLiteral("2024-05-01T04:30:00.000Z"));
            } },
        { "bad or empty dates", { { "started_at", "" } },
            [](const CreatorSummary &s) { EXPECT_FALSE(s.startedAt); } },
        { "unparsable date", { { "started_at", "yesterday" } },
            [](const CreatorSummary &s) { EXPECT_FALSE(s.startedAt); } },
    };
    for (const Row &row : rows) {
        // Names the row in a failure message, since all rows share the same check line.
        SCOPED_TRACE(row.name);
        row.check(CreatorSummary::fromJson(row.json));
    }
}

TEST(CreatorRecordsTest, SummaryCopyReplacesOnlyTheGivenFields)
{
    const CreatorSummary original = CreatorSummary::fromJson(
        { { "id", 3 }, { "display_name", "A" }, { "follower_count", 5 }, { "intro", "hi" } });
    // Fields not named in the initialiser stay unset, and copyWith takes those from the original.
    const CreatorSummary copy = original.copyWith({ .followerCount = 6, .isFollowing = true });
    EXPECT_EQ(copy.displayName, QStringLiteral("A"));
    EXPECT_EQ(copy.intro, QStringLiteral("hi"));
    EXPECT_EQ(copy.followerCount, 6);
    EXPECT_TRUE(copy.isFollowing);
    // An empty set of changes gives the old count of 5, which also shows that the earlier copy did
    // not alter the original.
    EXPECT_EQ(original.copyWith({}).followerCount, 5);
}

TEST(CreatorRecordsTest, DetailKeepsThreePositivePinnedWorksAndReadsItsNestedRecords)
{
    Json works = Json::array();
    for (int id : { 0, 7, 8, 9, 10 })
        works.push_back({ { "post_id", id }, { "title", "t" } });
    // The list is now 0, 7, the text, 8, 9, 10. The text sits among valid works, so skipping it
    // must not end the reading early.
    works.insert(works.begin() + 2, "not an object");
    const CreatorDetail detail = CreatorDetail::fromJson({ { "id", 15 }, { "pinned_works", works },
        { "direct_chat", { { "can_start", true }, { "target", { { "im_user_id", 1024 } } } } },
        { "chat_groups", Json::array({ Json::object(), "x", Json::object() }) },
        { "communities", Json::array({ { { "id", "4" }, { "name", nullptr } } }) }, { "user_id", "77" },
        { "is_owner", 1 } });
    // The zero id and the text are dropped before counting, so the three places go to 7, 8 and 9,
    // and 10 no longer fits. Limiting to three before filtering would leave just 7.
    ASSERT_EQ(detail.pinnedWorks.size(), 3);
    EXPECT_EQ(detail.pinnedWorks[0].postId, 7);
    EXPECT_EQ(detail.pinnedWorks[1].postId, 8);
    EXPECT_EQ(detail.pinnedWorks[2].postId, 9);
    EXPECT_EQ(detail.summary.id, 15);
    EXPECT_TRUE(detail.canStartDirectChat);
    // The id arrives as the number 1024 and is kept as text.
    EXPECT_EQ(detail.imUserId, QStringLiteral("1024"));
    // The text between the two empty objects is skipped, while the objects count even without any
    // fields.
    EXPECT_EQ(detail.chatGroups.size(), 2);
    ASSERT_EQ(detail.communities.size(), 1);
    EXPECT_EQ(detail.communities[0].id, 4);
    // A null name gets the general word for a community as its placeholder.
    EXPECT_EQ(detail.communities[0].name, QStringLiteral("社区"));
    EXPECT_EQ(detail.userId, 77);
    EXPECT_TRUE(detail.isOwner);
    EXPECT_FALSE(detail.entryCommunity);

    // A list of the wrong type reads as empty, and a user id that is not a number reads as none,
    // not as 0.
    const CreatorDetail bare = CreatorDetail::fromJson({ { "pinned_works", "x" }, { "user_id", "abc" } });
    EXPECT_TRUE(bare.pinnedWorks.isEmpty());
    EXPECT_FALSE(bare.canStartDirectChat);
    EXPECT_FALSE(bare.imUserId);
    EXPECT_FALSE(bare.userId);
    EXPECT_FALSE(CreatorDetail::fromJson(Json::object()).userId);
}

TEST(CreatorRecordsTest, EntryCommunityIsNoneOnlyWhenAbsentOrNull)
{
    EXPECT_FALSE(CreatorDetail::fromJson({ { "entry_community", nullptr } }).entryCommunity);
    // A value that is present but not an object still yields an entry, filled with defaults: id 0,
    // the placeholder name and not joined. So a caller cannot take a present entry to mean a real
    // community.
    for (const Json &value : { Json("x"), Json::array(), Json(3) }) {
        SCOPED_TRACE(value.dump());
        const std::optional<EntryCommunity> entry = CreatorDetail::fromJson({ { "entry_community", value } }).entryCommunity;
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->id, 0);
        EXPECT_EQ(entry->name, QStringLiteral("社区"));
        EXPECT_FALSE(entry->isJoined);
    }
    const std::optional<EntryCommunity> joined = CreatorDetail::fromJson(
        { { "entry_community", { { "id", 5 }, { "name", "小站" }, { "is_joined", "1" } } } })
                                                     .entryCommunity;
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->id, 5);
    EXPECT_EQ(joined->name, QStringLiteral("小站"));
    EXPECT_TRUE(joined->isJoined);
}

TEST(CreatorRecordsTest, DetailCopyReplacesTheEntryCommunityOnlyWhenAsked)
{
    const CreatorDetail detail = CreatorDetail::fromJson({ { "entry_community", { { "id", 5 } } } });
    // An empty optional alone cannot say whether the field was left out or is to be cleared, so
    // without the flag the old community stays.
    EXPECT_TRUE(detail.copyWith({ .entryCommunity = std::nullopt }).entryCommunity);
    // With the flag the same empty value removes the community.
    EXPECT_FALSE(detail.copyWith({ .entryCommunity = std::nullopt, .replaceEntryCommunity = true }).entryCommunity);
    const CreatorDetail replaced = detail.copyWith(
        { .entryCommunity = EntryCommunity { 6, QStringLiteral("新"), true }, .replaceEntryCommunity = true });
    EXPECT_EQ(replaced.entryCommunity->id, 6);
}

// The same flag rules as for a summary hold here: the text "1" counts as true and the text "true"
// as false, while a count may arrive as text.
TEST(CreatorRecordsTest, FollowAnswerReadsFlagsAndCountsLeniently)
{
    const CreatorFollowMutationResult result = CreatorFollowMutationResult::fromJson({ { "creator_id", 9 },
        { "is_following", "1" }, { "follower_count", "12" }, { "changed", true }, { "projection_pending", "true" } });
    EXPECT_TRUE(result.isFollowing);
    EXPECT_EQ(result.followerCount, 12);
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(result.projectionPending);
}

} // namespace
