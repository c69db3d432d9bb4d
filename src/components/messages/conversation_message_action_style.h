#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the message menu: a dark rounded panel of square cells, each an icon above a label, in logical
// pixels.
struct ConversationMessageActionStyle final {
    int cellExtent = 58;
    int screenMargin = 12; // the menu keeps this far from the window's sides and top
    int pointerGap = 18; // between the pointer and the menu's near edge
    int cornerRadius = 12;
    int elevation = 8; // the panel's shadow blur
    int iconSize = 21;
    int labelPadding = 6; // each side of the widest label in a cell
    QColor panel;
    QColor shadow;
    QColor foreground; // icons and labels
    QColor cellHover;
    NuvoTextStyle label;

    [[nodiscard]] static const ConversationMessageActionStyle &standard();
};
