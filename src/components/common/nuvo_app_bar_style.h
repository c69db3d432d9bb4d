#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QString>

// Looks of the secondary app bar and its text actions, in logical pixels.
struct NuvoAppBarStyle final {
    int toolbarHeight = 52;
    int dividerThickness = 1; // below the toolbar: 53 in all
    int leadingWidth = 56;
    int leadingButtonSize = 48;
    int leadingIconSize = 26;
    qreal leadingHoverOpacity = 0.06;
    qreal leadingPressedOpacity = 0.12;
    int titleSpacing = 16; // between the title and its neighbours
    QColor background;
    QColor foreground;
    QColor divider;
    NuvoTextStyle title;

    // NuvoAppBarTextAction.
    QColor actionColor;
    QColor actionDisabledColor;
    int actionMinWidth = 48;
    int actionMinHeight = 44;
    int actionHorizontalPadding = 8;
    int actionTrailingSpace = 8;
    int actionFontSize = 14;
    int actionFontWeight = 600;

    [[nodiscard]] int height() const { return toolbarHeight + dividerThickness; }
    [[nodiscard]] QString textActionStyleSheet() const;
    // A round, frameless icon button that only shows a light wash when hovered or pressed.
    [[nodiscard]] QString leadingButtonStyleSheet() const;
    [[nodiscard]] static const NuvoAppBarStyle &standard();
};
