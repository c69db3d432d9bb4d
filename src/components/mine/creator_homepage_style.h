#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QSize>

// Colours and metrics of the creator homepage screens: the editor, the homepage settings with its preview card,
// the cover crop page and the pinned works and links sheets.
struct CreatorHomepageStyle final {
    QColor page; // behind the cards
    QColor card; // cards and rows
    QColor hairline; // card borders, dividers
    QColor ink; // titles
    QColor muted; // statistics, hints, section titles
    QColor brand; // buttons, the editable badge
    QColor editableGround; // behind "可编辑"
    QColor lockedInk; // "不可编辑"
    QColor lockedGround;
    QColor certifiedInk; // the "已认证UP主" badge
    QColor certifiedGround;
    QColor placeholderGround; // an empty cover or avatar (light green)
    QColor busyVeil; // over the body while saving
    QColor chipGround; // industry tags
    QColor cropBackground; // the crop page
    QColor cropInk; // its bar and chips
    QColor cropFrame; // the crop frame
    QColor cropShade; // outside the frame

    int pagePadding = 16;
    int sectionGap = 16;
    int settingsSectionGap = 24;
    int cardPadding = 16;
    int cardRadius = 12;
    int previewRadius = 16;
    int rowGap = 8;
    int badgeRadius = 4;
    QSize workThumb { 72, 48 };
    int coverThumb = 32;
    int previewAvatar = 40;
    int controlSize = 28;
    int iconSize = 18;
    int appBarHeight = 48;
    int chipStripHeight = 66;
    int chipStripSide = 16;
    int chipStripVertical = 12;
    int chipGap = 8;
    int cropPadding = 20;
    QSize cropCorner { 30, 5 };
    qreal cropLine = 0.6;
    int cropHitSize = 20;
    qreal cropMaxZoom = 6.0;
    int linkFieldHeight = 52;
    int socialSheetWidth = 560;
    qreal pinnedSheetHeight = 0.86;
    qreal pickerSheetHeight = 0.72;
    qreal socialSheetHeight = 0.85;
    qreal pinnedListShare = 0.40;

    NuvoTextStyle cardTitle; // 15 bold
    NuvoTextStyle sectionTitle; // 12 bold grey
    NuvoTextStyle body; // 14
    NuvoTextStyle small; // 12 grey
    NuvoTextStyle badge; // 11
    NuvoTextStyle name; // preview name, bold

    [[nodiscard]] static const CreatorHomepageStyle &standard();
};
