#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the community page, in logical pixels.
struct CommunityDetailStyle final {
    int coverMinHeight = 160;
    int coverPadding = 16;
    int roundButton = 36;
    int roundIcon = 20;
    int buttonGap = 8;
    int titleGap = 10;
    int lineGap = 6;
    int tabsHeight = 44;
    int entryIcon = 16;
    int sectionPadding = 12;
    int barPadding = 12;
    int barHeight = 46;
    int barRadius = 23;
    int barIcon = 18;
    int statusPadding = 24;
    int statusIcon = 40;
    int buttonRadius = 18;
    int tagRadius = 10;
    int spinnerSize = 28;
    qreal spinnerStroke = 3;
    int coverDecodeWidth = 1600;
    // The column of the cards, the report-tasks entry and the discussion bar in a wide window.
    int contentMaxWidth = 720;
    QColor background; // the page under the cards
    QColor surface; // the tab strip and the discussion bar's ground
    QColor coverTop; // the brand green over the top of the cover (24 %)
    QColor coverBottom; // the brand green over the foot of the cover (94 %)
    QColor roundButtonFill; // the translucent dark ground of the cover's buttons
    QColor onCover;
    QColor accent;
    QColor onAccent;
    QColor danger; // the delete icon of the governance menu
    QColor outline;
    QColor muted;
    NuvoTextStyle title;
    NuvoTextStyle stats;
    NuvoTextStyle description;
    NuvoTextStyle entry;
    NuvoTextStyle status;
    NuvoTextStyle bar;

    [[nodiscard]] static const CommunityDetailStyle &standard();
};
