#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the title bar of the creator list pages, in logical pixels.
struct CreatorDiscoveryStyle final {
    int verticalPadding = 4;
    int backButtonSize = 48;
    int backIconSize = 24;
    int trailingBoxSize = 48;
    int iconSize = 22;
    int iconTitleGap = 6;
    int subtitleGap = 2;
    QColor background;
    QColor foreground; // the back chevron
    NuvoTextStyle title;
    NuvoTextStyle subtitle;

    [[nodiscard]] static const CreatorDiscoveryStyle &standard();
};
