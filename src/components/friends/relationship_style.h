#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the relationship menu of profiles and of the add-friend bar, in logical pixels.
struct RelationshipStyle final {
    // The overflow button.
    int menuButtonSize = 40;
    int menuIconSize = 22;
    int menuSpinnerSize = 18;
    qreal menuSpinnerStroke = 2;
    QColor menuIcon;
    int menuIconRowSize = 20; // the icons of the menu's rows
    QColor menuRowIcon;
    QColor menuDangerIcon;

    // The add-friend bar: a square-cornered bar across the width in the primary colour.
    int barHeight = 50;
    QColor barBackground;
    QColor barDisabledBackground;
    QColor barText;
    NuvoTextStyle barLabel;

    [[nodiscard]] static const RelationshipStyle &standard();
};
