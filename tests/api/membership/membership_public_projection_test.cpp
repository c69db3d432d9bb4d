#include "api/membership/membership_public_projection.h"
#include "constants/membership/membership_frame_assets.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

Json decoration()
{
    return Json { { "evaluated_at", "2024-05-01T08:00:00Z" }, { "valid_until", "2024-05-01T08:10:00Z" },
        { "frame_id", "member_frame_01" }, { "frame_uri", "https://cdn.example/f1.webp" },
        { "theme_id", "member_theme_02" }, { "theme_uri", "https://cdn.example/t2.webp" }, { "badge_visible", true } };
}

TEST(MembershipPublicProjectionTest, KeepsBuiltInIdsAndPlainHttpsImages)
{
    const MembershipPublicProjection projection = MembershipPublicProjection::fromJson(decoration());
    EXPECT_TRUE(projection.badgeVisible);
    EXPECT_EQ(projection.frameId, QStringLiteral("member_frame_01"));
    EXPECT_EQ(projection.frameUri, QStringLiteral("https://cdn.example/f1.webp"));
    EXPECT_EQ(projection.themeId, QStringLiteral("member_theme_02"));
    EXPECT_EQ(projection.lifetime, std::chrono::minutes(10));
}

TEST(MembershipPublicProjectionTest, DropsWhatItCannotTrust)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        std::function<bool(const MembershipPublicProjection &)> holds;
    };
    const auto isEmpty = [](const MembershipPublicProjection &p) { return p == MembershipPublicProjection::empty(); };
    const std::vector<Case> cases = {
        { "window of zero", [](Json &d) { d["valid_until"] = d["evaluated_at"]; }, isEmpty },
        { "unparsable time", [](Json &d) { d["evaluated_at"] = "soon"; }, isEmpty },
        { "missing time", [](Json &d) { d.erase("valid_until"); }, isEmpty },
        { "frame 07", [](Json &d) { d["frame_id"] = "member_frame_07"; },
            [](const auto &p) { return !p.frameId && !p.frameUri && p.badgeVisible; } },
        { "frame in capitals", [](Json &d) { d["frame_id"] = "MEMBER_FRAME_01"; }, [](const auto &p) { return !p.frameId; } },
        { "theme 04", [](Json &d) { d["theme_id"] = "member_theme_04"; },
            [](const auto &p) { return p.themeId == u"default" && !p.themeUri; } },
        { "http frame image", [](Json &d) { d["frame_uri"] = "http://cdn.example/f1.webp"; },
            [](const auto &p) { return !p.frameUri && p.frameId; } },
        { "frame image with user information", [](Json &d) { d["frame_uri"] = "https://me:pw@cdn.example/f1.webp"; },
            [](const auto &p) { return !p.frameUri; } },
        { "badge as text", [](Json &d) { d["badge_visible"] = "true"; }, [](const auto &p) { return !p.badgeVisible; } },
        { "badge as 1", [](Json &d) { d["badge_visible"] = 1; }, [](const auto &p) { return !p.badgeVisible; } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = decoration();
        c.edit(data);
        EXPECT_TRUE(c.holds(MembershipPublicProjection::fromJson(data)));
    }

    Json oneMicrosecond = decoration();
    oneMicrosecond["valid_until"] = "2024-05-01T08:00:00.000001Z";
    EXPECT_EQ(MembershipPublicProjection::fromJson(oneMicrosecond).lifetime, std::chrono::microseconds(1));

    Json numberedFrame = decoration();
    numberedFrame["frame_id"] = 5;
    EXPECT_THROW((void)MembershipPublicProjection::fromJson(numberedFrame), JsonFormatError);
}

TEST(MembershipFrameAssetsTest, KnowsTheSixFramesAndThreeThemes)
{
    EXPECT_EQ(MembershipFrameAssets::path(QStringLiteral("member_frame_06")),
        QStringLiteral("assets/images/optimized/membership_frames/v2/member_frame_06.webp"));
    EXPECT_FALSE(MembershipFrameAssets::path(QStringLiteral("member_frame_07")));
    EXPECT_DOUBLE_EQ(MembershipFrameAssets::geometry(QStringLiteral("member_frame_01"))->holeDiameter, 335.0);
    EXPECT_EQ(MembershipThemeAssets::path(QStringLiteral("member_theme_03")),
        QStringLiteral("assets/images/optimized/membership_themes/v2/member_theme_03.webp"));
    EXPECT_FALSE(MembershipThemeAssets::path(QStringLiteral("default")));
}

} // namespace
