#pragma once

#include "components/common/nuvo_toast_type.h"
#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QPointF>

// Looks of the toast box and its badge, in logical pixels.
struct NuvoToastStyle final {
    int windowMargin = 24; // at most the window width minus twice this
    QMargins padding { 20, 12, 24, 12 };
    int cornerRadius = 24;
    QColor background;
    QColor shadow;
    QPointF shadowOffset { 0, 4 };
    qreal shadowBlur = 12;
    int badgeSize = 20;
    int badgeRadius = 10;
    int iconSize = 14;
    int spinnerStroke = 2;
    int spinnerPadding = 2;
    int gap = 10; // between badge and message
    NuvoTextStyle message;
    QColor iconColor;
    QColor successBadge;
    QColor errorBadge;
    QColor warningBadge;

    // Transparent for the loading kind, whose spinner has no background.
    [[nodiscard]] QColor badgeColor(NuvoToastType type) const;
    [[nodiscard]] static const NuvoToastStyle &standard();
};
