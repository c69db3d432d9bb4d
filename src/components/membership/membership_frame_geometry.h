#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// Where a built-in frame sits around an avatar of side `size`: its opening is 99 % of the avatar's side and
// centred on it, so the frame square starts left of and above the avatar. None for an unknown or absent id.
struct MembershipFrameGeometry final {
    double scale = 0;
    QRectF frame; // in the avatar's coordinates; may start at negative offsets

    [[nodiscard]] static std::optional<MembershipFrameGeometry> of(const std::optional<QString> &frameId, double size);
};
