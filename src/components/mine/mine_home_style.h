#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QSize>

// Looks of the mine tab: its headers, counters, entries, notices and the CoBo ID and QR views, in logical pixels.
struct MineHomeStyle final {
    QColor ink;
    QColor muted;
    QColor hairline; // skeleton bars and card borders
    QColor brand;
    QColor danger;
    QColor surface;
    QColor pageBackground;
    QColor pressHighlight;
    QColor verifiedMark; // the check mark on a creator's avatar
    qreal noticeTint = 0.08;

    int pageInset = 16; // left and right of the scrolling column
    int sectionGap = 12;
    int progressHeight = 2;
    int actionsBarHeight = 44;

    int avatarSize = 72; // scaled with the text, up to the two limits below
    int avatarMaxProfile = 108;
    int avatarMaxCreator = 128;
    int avatarDecodeSize = 256;
    int headerGap = 14;
    int identityLineGap = 4;
    int identityMinWidth = 160; // the CoBo_ID line shows this much before it cuts
    int qrButtonSize = 36;
    int qrIconSize = 22;
    int copyIconSize = 14;
    int verifiedMarkSize = 20;
    int bioLines = 2;
    int pillRadius = 10;
    QMargins pillPadding { 8, 2, 8, 2 };
    int statHeight = 52;
    int statDividerHeight = 24;

    int skeletonHeight = 12;
    int skeletonRadius = 6;
    int skeletonWideWidth = 140;
    int skeletonNarrowWidth = 90;

    int quickGap = 8;
    int quickMinWidth = 60; // times the text scale
    int quickHeight = 67; // times the text scale when it is above 1
    int quickIconSize = 20;
    int quickRadius = 12;

    int cardRadius = 12;
    int cardPadding = 14;
    int centerButtonIconSize = 18;

    int errorIconSize = 28;
    qreal spinnerStroke = 2.5;

    int qrDialogMaxWidth = 310;
    int qrAreaSize = 200;
    int qrCodeSize = 176;
    qreal qrPixelRatio = 3.0;
    int qrBorder = 1;
    int dialogPadding = 22;
    int confirmBadgeSize = 52;
    int confirmIconSize = 27;

    int sheetPadding = 20;
    int sheetHandleWidth = 36;
    int sheetHandleHeight = 4;
    int sheetCornerRadius = 16;
    int coboIdMaxLength = 20;

    NuvoTextStyle nickname; // 20 bold
    NuvoTextStyle identity; // the CoBo_ID line
    NuvoTextStyle bio;
    NuvoTextStyle pill;
    NuvoTextStyle statCount;
    NuvoTextStyle statLabel;
    NuvoTextStyle quickLabel;
    NuvoTextStyle quickCount;
    NuvoTextStyle cardTitle;
    NuvoTextStyle body; // notices, hints
    NuvoTextStyle errorTitle;
    NuvoTextStyle dialogTitle;
    NuvoTextStyle sheetTitle;
    NuvoTextStyle action; // the top actions and text buttons

    [[nodiscard]] static const MineHomeStyle &standard();
};
