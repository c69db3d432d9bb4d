/*
 * Looks up built-in membership art by id, giving the image path and, for frames, where the avatar
 * opening lies. Unknown ids give none instead of a guessed path.
 */
#include "constants/membership/membership_frame_assets.h"

#include <array>

namespace {

struct MembershipFrameEntry {
    const char *id;
    MembershipFrameAssets::Geometry geometry;
};

// Each row is the id, then diameter, centre x and centre y. For member_frame_01 the radius is 335
// / 2 = 167.5, so the opening runs from x = 87.79 to 422.79. The count in the array type must grow
// with the table.
constexpr std::array<MembershipFrameEntry, 6> kMembershipFrames { {
    { "member_frame_01", { 335.0, 255.29, 285.59 } },
    { "member_frame_02", { 313.0, 255.23, 280.16 } },
    { "member_frame_03", { 322.5, 255.15, 281.08 } },
    { "member_frame_04", { 320.0, 255.56, 272.47 } },
    { "member_frame_05", { 303.5, 255.84, 287.08 } },
    { "member_frame_06", { 308.5, 253.99, 275.84 } },
} };

const MembershipFrameEntry *findMembershipFrame(const QString &frameId)
{
    for (const MembershipFrameEntry &entry : kMembershipFrames) {
        if (frameId == QLatin1String(entry.id))
            return &entry;
    }
    return nullptr;
}

} // namespace

std::optional<QString> MembershipFrameAssets::path(const QString &frameId)
{
    // The lookup serves as a check, so an arbitrary id does not reach the path built below.
    if (!findMembershipFrame(frameId))
        return std::nullopt;
    return QStringLiteral("assets/images/optimized/membership_frames/v2/") + frameId + QStringLiteral(".webp");
}

std::optional<MembershipFrameAssets::Geometry> MembershipFrameAssets::geometry(const QString &frameId)
{
    const MembershipFrameEntry *entry = findMembershipFrame(frameId);
    return entry ? std::optional(entry->geometry) : std::nullopt;
}

std::optional<QString> MembershipThemeAssets::path(const QString &themeId)
{
    if (themeId != u"member_theme_01" && themeId != u"member_theme_02" && themeId != u"member_theme_03")
        return std::nullopt;
    return QStringLiteral("assets/images/optimized/membership_themes/v2/") + themeId + QStringLiteral(".webp");
}
