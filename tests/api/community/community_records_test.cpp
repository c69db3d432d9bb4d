/*
 * Checks how community records are read from incomplete or oddly typed JSON. Parsing falls back to
 * a default for each bad field instead of failing, and integers and flags follow lenient but
 * uneven rules. The last test covers copying a viewer with some fields replaced.
 */
#include "api/community/community_summary.h"

#include <gtest/gtest.h>

namespace {

TEST(CommunityRecordsTest, MissingAndIllTypedFieldsTakeTheirDefaults)
{
    const CommunitySummary community = CommunitySummary::fromJson({ { "id", "12" }, { "name", nullptr } });
    EXPECT_EQ(community.id, 12);
    EXPECT_EQ(community.name, QStringLiteral("社区"));
    EXPECT_EQ(community.description, QString());
    EXPECT_EQ(community.coverUrl, QString());
    EXPECT_EQ(community.memberCount, 0);
    EXPECT_EQ(community.postCount, 0);
    EXPECT_EQ(community.version, 0);
    EXPECT_EQ(community.creator.id, 0);
    EXPECT_EQ(community.creator.displayName, QStringLiteral("UP 主"));
    EXPECT_FALSE(community.viewer.isJoined);
    EXPECT_EQ(community.viewer.role, QStringLiteral("member"));
    EXPECT_FALSE(community.viewer.canPost || community.viewer.canComment || community.viewer.canManageContent
        || community.viewer.canLeave);
}

TEST(CommunityRecordsTest, IntegersAndFlagsFollowTheLenientRules)
{
    struct Row {
        Json value;
        qint64 expected;
    };
    // Text is trimmed and may be hexadecimal: "0x1A" is 1 * 16 + 10 = 26. A JSON float gives 0
    // even when it is whole, as 3.0 is, and so does a boolean.
    const Row integers[] = { { 3.0, 0 }, { "3.5", 0 }, { "3", 3 }, { " 7 ", 7 }, { "0x1A", 26 }, { "-4", -4 },
        { "abc", 0 }, { true, 0 }, { nullptr, 0 } };
    for (const Row &row : integers) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(CommunitySummary::fromJson({ { "member_count", row.value } }).memberCount, row.expected);
    }
    // The number 1 and the text "1" count as true, but the text "true" does not.
    const std::pair<Json, bool> flags[] = { { 1, true }, { "1", true }, { true, true }, { "true", false },
        { 0, false }, { nullptr, false } };
    for (const auto &[value, expected] : flags) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(CommunitySummary::fromJson({ { "viewer", { { "is_joined", value } } } }).viewer.isJoined, expected);
    }
    // A viewer that is not an object is read as if it were absent.
    for (const Json &viewer : { Json::array({ 1 }), Json("x") }) {
        SCOPED_TRACE(viewer.dump());
        EXPECT_EQ(CommunitySummary::fromJson({ { "viewer", viewer } }).viewer.role, QStringLiteral("member"));
    }
}

TEST(CommunityRecordsTest, ViewerCopyKeepsWhatItIsNotGiven)
{
    const CommunityViewer viewer = CommunityViewer::fromJson(
        { { "role", "owner" }, { "can_comment", true }, { "can_manage_content", true } });
    // The fields not named here keep the source's values. canLeave was missing from the JSON, so
    // it stays false.
    const CommunityViewer copy = viewer.copyWith({ .isJoined = true, .canPost = true });
    EXPECT_TRUE(copy.isJoined);
    EXPECT_TRUE(copy.canPost);
    EXPECT_FALSE(copy.canLeave);
    EXPECT_TRUE(copy.isOwner());
    EXPECT_TRUE(copy.canComment);
    EXPECT_TRUE(copy.canManageContent);
}

} // namespace
