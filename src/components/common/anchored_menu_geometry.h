#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the anchored action menu's card goes: right-aligned with the anchor, below it unless that runs past
// the bottom bound, then above; always inside the safe area (and above the keyboard) by 8 px. Works again
// on every layout of the overlay (a resized window).
struct AnchoredMenuGeometry final {
    QRect anchor; // in the overlay's coordinates, taken once when the menu opens
    QSize available; // the overlay's size
    QMargins safeArea;
    int keyboardInset = 0;
    int entryCount = 0;

    [[nodiscard]] QRect card() const;
    // Rows of 44 and dividers of 1: 45 n - 1.
    [[nodiscard]] static int fullHeight(int entryCount);
};
