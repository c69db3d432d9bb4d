/*
 * Checks how a reply's membership decoration is narrowed to what may be shown: a frame, a theme, a
 * badge and the time they hold. The projection tests start from the valid reply that decoration()
 * builds, change some fields in a copy and decode it with fromJson. Three results are told apart:
 * one field dropped while the rest stays, the whole projection falling back to empty(), and a
 * thrown JsonFormatError. The last test looks ids up in the frame and theme assets.
 */
#include "api/membership/membership_public_projection.h"
#include "constants/membership/membership_frame_assets.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds a new object on each call, so an edit made for one case cannot leak into the next. The
// window is ten minutes long and both ids are known ones with https images, so breaking one field
// shows the effect of that field alone.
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
        // Receives the whole projection, so a case can also check that the neighbours of the
        // dropped field survived.
        std::function<bool(const MembershipPublicProjection &)> holds;
    };
    // A window that is empty or cannot be read voids the sound ids and images as well, hence the
    // comparison with the whole empty value.
    const auto isEmpty = [](const MembershipPublicProjection &p) { return p == MembershipPublicProjection::empty(); };
    // An unknown frame id takes its image with it but leaves the badge, while an unknown theme id
    // falls back to "default" without an image. Ids are matched with their case. The badge needs a
    // JSON true: the text "true" and the number 1 both read as hidden, and neither is an error.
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

    // One microsecond is still a window. Rounding lifetime to milliseconds would turn it into
    // zero, which is the empty decoration.
    Json oneMicrosecond = decoration();
    oneMicrosecond["valid_until"] = "2024-05-01T08:00:00.000001Z";
    EXPECT_EQ(MembershipPublicProjection::fromJson(oneMicrosecond).lifetime, std::chrono::microseconds(1));

    // A number is the wrong kind of value, not an unknown id: member_frame_07 above is dropped
    // quietly, but 5 throws.
    Json numberedFrame = decoration();
    numberedFrame["frame_id"] = 5;
    EXPECT_THROW((void)MembershipPublicProjection::fromJson(numberedFrame), JsonFormatError);
}

TEST(MembershipPublicProjectionTest, ReadsTheWindowInAnyOffsetAndRefusesTimesOfTheWrongKind)
{
    struct Case {
        const char *name;
        Json evaluatedAt;
        Json validUntil;
        std::optional<std::chrono::microseconds> lifetime; // none: the empty decoration
    };
    using std::chrono::minutes;
    // The window is measured between instants, not clock readings: 16:00 at +08:00 is 08:00 UTC,
    // so an end at 08:05 UTC leaves five minutes. The same conversion makes the third window zero
    // long, although its end looks eight hours later as text. A null time counts as absent and
    // hour 25 as unreadable, so both give the empty decoration instead of an exception.
    const std::vector<Case> cases = {
        { "the same instants in two offsets", "2024-05-01T16:00:00+08:00", "2024-05-01T08:05:00Z", minutes(5) },
        { "an end before the start", "2024-05-01T08:10:00Z", "2024-05-01T08:00:00Z", std::nullopt },
        { "an end equal to the start in another offset", "2024-05-01T08:00:00Z", "2024-05-01T16:00:00+08:00",
            std::nullopt },
        { "a null start", nullptr, "2024-05-01T08:00:00Z", std::nullopt },
        { "an end that is no time", "2024-05-01T08:00:00Z", "2024-05-01T25:00:00Z", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = decoration();
        data["evaluated_at"] = c.evaluatedAt;
        data["valid_until"] = c.validUntil;
        const MembershipPublicProjection projection = MembershipPublicProjection::fromJson(data);
        if (c.lifetime) {
            EXPECT_EQ(projection.lifetime, *c.lifetime);
            EXPECT_EQ(projection.frameId, QStringLiteral("member_frame_01"));
        } else {
            EXPECT_EQ(projection, MembershipPublicProjection::empty());
        }
    }
    // Text that is no time only empties the decoration, but a number in a time or in the theme id
    // throws, even when the other fields are sound.
    for (const char *key : { "evaluated_at", "valid_until", "theme_id" }) {
        SCOPED_TRACE(key);
        Json data = decoration();
        data[key] = 20240501;
        EXPECT_THROW((void)MembershipPublicProjection::fromJson(data), JsonFormatError);
    }
}

TEST(MembershipPublicProjectionTest, KeepsAnImageOnlyAsAPlainHttpsAddressOfAKnownId)
{
    struct Case {
        const char *name;
        Json frameUri;
        Json themeUri;
        std::optional<QString> frameKept;
        std::optional<QString> themeKept;
    };
    // The two addresses are judged apart, so one can be kept while its neighbour is dropped.
    // Unlike the ids, an address of the wrong JSON kind (7 or an object) is dropped without an
    // exception. A scheme in capitals is accepted and comes back in small letters.
    const std::vector<Case> cases = {
        { "plain https", "https://cdn.example/f.webp", "https://cdn.example/t.webp",
            QStringLiteral("https://cdn.example/f.webp"), QStringLiteral("https://cdn.example/t.webp") },
        { "no host", "https:///f.webp", "https://cdn.example/t.webp", std::nullopt,
            QStringLiteral("https://cdn.example/t.webp") },
        { "not text", 7, Json::object(), std::nullopt, std::nullopt },
        { "another scheme", "ftp://cdn.example/f.webp", "file:///t.webp", std::nullopt, std::nullopt },
        { "user name only", "https://me@cdn.example/f.webp", "HTTPS://cdn.example/t.webp", std::nullopt,
            QStringLiteral("https://cdn.example/t.webp") },
        { "null", nullptr, nullptr, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = decoration();
        data["frame_uri"] = c.frameUri;
        data["theme_uri"] = c.themeUri;
        const MembershipPublicProjection projection = MembershipPublicProjection::fromJson(data);
        EXPECT_EQ(projection.frameUri, c.frameKept);
        EXPECT_EQ(projection.themeUri, c.themeKept);
        // Losing the image does not cost the id, in contrast to the reverse case below.
        EXPECT_EQ(projection.frameId, QStringLiteral("member_frame_01"));
    }
    // Without a known id the address is not kept, however sound it is; the other half is unaffected.
    Json noFrame = decoration();
    noFrame["frame_id"] = nullptr;
    const MembershipPublicProjection withoutFrame = MembershipPublicProjection::fromJson(noFrame);
    EXPECT_FALSE(withoutFrame.frameId);
    EXPECT_FALSE(withoutFrame.frameUri);
    EXPECT_EQ(withoutFrame.themeUri, QStringLiteral("https://cdn.example/t2.webp"));
    EXPECT_TRUE(withoutFrame.badgeVisible);
}

TEST(MembershipFrameAssetsTest, KnowsTheSixFramesAndThreeThemes)
{
    EXPECT_EQ(MembershipFrameAssets::path(QStringLiteral("member_frame_06")),
        QStringLiteral("assets/images/optimized/membership_frames/v2/member_frame_06.webp"));
    EXPECT_FALSE(MembershipFrameAssets::path(QStringLiteral("member_frame_07")));
    EXPECT_DOUBLE_EQ(MembershipFrameAssets::geometry(QStringLiteral("member_frame_01"))->holeDiameter, 335.0);
    EXPECT_EQ(MembershipThemeAssets::path(QStringLiteral("member_theme_03")),
        QStringLiteral("assets/images/optimized/membership_themes/v2/member_theme_03.webp"));
    // "default" is what the projection gives for an unknown theme, yet it has no image path, so
    // callers must expect an empty result for it.
    EXPECT_FALSE(MembershipThemeAssets::path(QStringLiteral("default")));
}

} // namespace
