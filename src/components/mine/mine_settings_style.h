#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QString>

// Looks of the settings-style views (cards, setting rows, compact switch, notice, badge, detail frame), in
// logical pixels. Compact is the dense layout nearly every row uses; the airy layout is for a few headers.
struct MineSettingsStyle final {
    // Palette of the settings screens.
    QColor ink; // titles
    QColor muted; // subtitles, values, compact chevrons
    QColor faint; // chevrons of airy rows
    QColor hairline; // card borders and dividers
    QColor brand; // switch track, default notice colour
    QColor danger; // destructive titles
    QColor surface; // cards, compact rows, app bar
    QColor pageBackground; // behind the cards of a detail page
    QColor pressHighlight; // a pressed row
    qreal disabledValueOpacity = 0.65;

    // MineSectionCard.
    int cardRadius = 12;
    int cardBorder = 1;

    // MineSettingRow.
    int compactMinHeight = 44;
    int airyMinHeight = 58;
    int compactVerticalInset = 6;
    int airyVerticalInset = 12;
    int defaultHorizontalInset = 16;
    int leadingBoxWidth = 28;
    int leadingGap = 10;
    int subtitleGap = 3;
    int trailingGap = 12;
    int compactChevronGap = 4;
    int airyChevronGap = 6;
    int chevronSize = 16;
    int spinnerSize = 16;
    int spinnerStroke = 2;
    qreal compactTrailingShare = 0.4; // the value part takes at most this share of a compact row
    NuvoTextStyle compactTitle;
    NuvoTextStyle airyTitle;
    NuvoTextStyle compactSubtitle;
    NuvoTextStyle airySubtitle;
    NuvoTextStyle compactValue;
    NuvoTextStyle airyValue;
    NuvoTextStyle tooltip;
    QColor tooltipBackground;
    int tooltipRadius = 12;

    // MineCompactSwitch and MineSettingSwitchRow.
    QSize switchLayoutBox { 60, 44 };
    QSize switchStandaloneFootprint { 48, 44 };
    QSize switchEmbeddedFootprint { 40, 28 };
    QSize switchTrack { 38, 23 }; // the native track scaled to 74 %
    int switchThumbInset = 3;
    QColor switchInactiveTrack;
    QColor switchThumb;
    QColor switchDisabledTrack;
    QSize switchRowTrailingBox { 60, 28 };

    // MineInlineNotice.
    qreal noticeTint = 0.08;
    int noticeRadius = 12;
    int noticePadding = 12;
    int noticeIconSize = 18;
    int noticeGap = 8;
    int noticeFontSize = 13;
    qreal noticeLineHeight = 1.4;

    // MineStatusBadge.
    qreal badgeTint = 0.10;
    int badgeRadius = 12;
    QMargins badgePadding { 9, 4, 9, 4 };
    int badgeFontSize = 12;
    int badgeFontWeight = 600;

    // MineCardDivider.
    int dividerIndent = 18;
    int dividerThickness = 1;

    // MineDetailScaffold.
    int appBarHeight = 48;
    int appBarDivider = 1;
    int appBarLeadingWidth = 48;
    int appBarIconSize = 24;
    int defaultActionInset = 8; // at the right side only
    NuvoTextStyle appBarTitle;

    // The value text's tooltip: an ink bubble with white text.
    [[nodiscard]] QString tooltipStyleSheet() const;
    [[nodiscard]] static const MineSettingsStyle &standard();
};
