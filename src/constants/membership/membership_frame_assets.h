#pragma once

#include <QString>

#include <optional>

// The built-in avatar frames: "member_frame_01" to "member_frame_06". Each image is drawn on a 512 by 512 design
// square with a circular opening for the avatar; the geometry is in that square's units.
namespace MembershipFrameAssets {

struct Geometry {
    double holeDiameter = 0;
    double holeCentreX = 0;
    double holeCentreY = 0;
};

inline constexpr double kDesignSide = 512.0;

// "assets/images/optimized/membership_frames/v2/<id>.webp", or none for an id outside the table.
[[nodiscard]] std::optional<QString> path(const QString &frameId);
[[nodiscard]] std::optional<Geometry> geometry(const QString &frameId);

} // namespace MembershipFrameAssets

// The built-in profile themes: "member_theme_01" to "member_theme_03"; "default" is the plain white surface.
namespace MembershipThemeAssets {

// "assets/images/optimized/membership_themes/v2/<id>.webp", or none for any other id ("default" included).
[[nodiscard]] std::optional<QString> path(const QString &themeId);

} // namespace MembershipThemeAssets
