#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the membership building blocks (card, navigation row, the purchase page frame), in logical pixels.
struct MembershipViewStyle final {
    QColor surface; // cards and rows
    QColor highlightedSurface; // a highlighted card: light green tint
    QColor border; // the thin card border: light warm grey
    QColor accent; // chevrons of plain rows
    QColor pageBackground; // behind the cards of a membership page
    QColor pressHighlight; // a hovered or pressed plain row
    QColor themeBase; // under a profile theme, and the whole "default" theme: white
    int radius = 16;
    int padding = 16;
    int borderWidth = 1;
    int iconGap = 12;
    int subtitleGap = 4;
    int chevronSize = 20;
    int settingsRowMinHeight = 44;
    // MembershipPurchaseScaffold.
    int contentMaxWidth = 720;
    int contentSpacing = 16;
    int contentGap = 16;
    int noticeGap = 12; // under the notice of the module gate's service page
    NuvoTextStyle rowTitle; // large body
    NuvoTextStyle rowSubtitle; // small body
    NuvoTextStyle notice;
    NuvoTextStyle headerTitle; // the membership center's header card: the row title, larger and bold

    [[nodiscard]] static const MembershipViewStyle &standard();
};
