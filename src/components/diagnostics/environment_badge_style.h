#pragma once

#include <QColor>

// Looks of the environment badge, in logical pixels at a text scale of 1.
struct EnvironmentBadgeStyle final {
    QColor background; // the brand green surface
    QColor text;
    qreal width = 72;
    qreal height = 28;
    int minHeight = 48;
    qreal edgeGap = 8; // from the window edges and insets
    qreal radius = 24;
    int fontPixelSize = 14;
    int shapeAnimationMs = 200;

    [[nodiscard]] static const EnvironmentBadgeStyle &standard();
};
