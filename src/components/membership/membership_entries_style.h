#pragma once

#include <QColor>
#include <QMargins>

#include <QFont>

// Looks of the mine tab's membership card, in logical pixels.
struct MembershipEntriesStyle final {
    QColor accent; // the card's leading icon and the shortcut buttons
    QColor pressHighlight; // a hovered or pressed shortcut
    int cardRadius = 12;
    int spaceBelow = 12; // under the card
    int leadingIconSize = 22;
    int shortcutIconSize = 18;
    int shortcutIconGap = 4;
    int shortcutGap = 12; // between the two shortcuts
    int shortcutMinHeight = 32;
    QMargins shortcutPadding { 8, 4, 8, 4 };
    int shortcutRadius = 8;
    QMargins shortcutsInset { 12, 6, 12, 8 }; // around the row of shortcuts
    QFont shortcutFont; // 12 px, medium

    [[nodiscard]] static const MembershipEntriesStyle &standard();
};
