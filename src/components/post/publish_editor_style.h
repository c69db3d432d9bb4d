#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the publish editor's own elements, in logical pixels: the content inset every row of the page shares,
// the text field inside it, and the topic chips (drawn as the tree's other pills: accent text on pale accent).
struct PublishEditorStyle final {
    int contentInset = 16; // left and right, as the rows, the image grid and the location line
    int editorTopInset = 12;
    int chipHeight = 28;
    int chipRadius = 14;
    int chipPadding = 12;
    int chipGap = 8;
    int chipRowInset = 4; // above and below the row of chips
    int chipCloseIcon = 14;
    int chipCloseGap = 4;
    NuvoTextStyle chip;
    QColor chipFill;
    QColor chipPressedFill;
    QColor chipClose;

    [[nodiscard]] static const PublishEditorStyle &standard();
};
