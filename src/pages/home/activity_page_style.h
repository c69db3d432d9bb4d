#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the activity screens, in logical pixels.
struct ActivityPageStyle final {
    QColor pageBackground;
    QColor section; // the white sections
    QColor text;
    QColor muted;
    QColor accent;
    QColor onAccent;
    QColor outline;
    QColor backButtonFill; // the round back button over the cover
    QColor pillFill;

    // Detail header over the cover.
    int headerExpanded = 220;
    int headerCollapsed = 56;
    int backButtonSize = 36;
    int backIconSize = 20;
    int backMargin = 10;

    // Sections.
    int sectionPadding = 16;
    int sectionSpacing = 12;
    int sectionGap = 10;
    int pillHorizontal = 10;
    int pillVertical = 4;
    int pillSpacing = 8;
    int ruleBadge = 20;
    int ruleSpacing = 10;
    int lineIcon = 16;
    NuvoTextStyle title;
    NuvoTextStyle heading;
    NuvoTextStyle body;
    NuvoTextStyle small;
    NuvoTextStyle pill;
    NuvoTextStyle ruleNumber;

    // Bottom bar.
    int barPadding = 12;
    int buttonIcon = 20;

    // The sample content screen.
    int tabHeight = 44;
    int tabIndicatorHeight = 2;
    int tabIndicatorWidth = 24;
    NuvoTextStyle tabSelected;
    NuvoTextStyle tabUnselected;
    int cardPadding = 16;
    int cardSpacing = 12;
    int cardRadius = 12;
    int imageHeight = 160;
    int videoImageHeight = 180;
    int playBadge = 44;
    int authorIcon = 28;
    int countIcon = 16;
    int countSpacing = 20;

    [[nodiscard]] static const ActivityPageStyle &standard();
};
