/*
 * Scales a frame's design square so its opening fits the avatar, then shifts it so both centres
 * coincide.
 */
#include "components/membership/membership_frame_geometry.h"

#include "constants/membership/membership_frame_assets.h"

std::optional<MembershipFrameGeometry> MembershipFrameGeometry::of(const std::optional<QString> &frameId, double size)
{
    if (!frameId)
        return std::nullopt;
    const std::optional<MembershipFrameAssets::Geometry> hole = MembershipFrameAssets::geometry(*frameId);
    if (!hole)
        return std::nullopt;
    MembershipFrameGeometry geometry;
    geometry.scale = size * 0.99 / hole->holeDiameter;
    // With size 100, a scale of 0.25 and the hole centre at 256, left is 50 - 64 = -14.
    const double left = size / 2 - hole->holeCentreX * geometry.scale;
    const double top = size / 2 - hole->holeCentreY * geometry.scale;
    const double side = MembershipFrameAssets::kDesignSide * geometry.scale;
    geometry.frame = QRectF(left, top, side, side);
    return geometry;
}
