#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QString>

// Looks of the legal screens (consent content, document, history and agreement pages), in logical pixels,
// all taken from the light theme.
struct LegalPageStyle final {
    QColor pageBackground; // warm neutral page behind every legal page
    QColor surface; // cards and the consent column
    QColor ink;
    QColor muted; // notices, dates, second lines
    QColor accent; // progress bar, buttons
    QColor error; // the error text of the consent content
    QColor highlight; // the "本次更新" box
    QColor highlightBorder;

    // The consent column and the update page.
    int columnMaxWidth = 480;
    int columnTopInset = 48;
    int columnSideInset = 24;
    int columnBottomInset = 32;
    int brandGap = 20; // below the brand mark
    int brandSize = 56;
    int titleGap = 8; // below the title
    int sectionGap = 20; // between the blocks of the column
    int paragraphGap = 10;
    int summaryPadding = 14;
    int summaryRadius = 12;
    int summaryHeadingGap = 6;
    int buttonGap = 8; // between the main and the decline button
    NuvoTextStyle title;
    NuvoTextStyle effectiveDate;
    NuvoTextStyle summaryHeading;
    NuvoTextStyle summary;
    NuvoTextStyle body;
    NuvoTextStyle errorText;
    NuvoTextStyle declinedText;

    // Document pages and notices.
    int documentMargin = 16;
    int noticeSideInset = 32;
    int noticeButtonGap = 8;
    int retryButtonGap = 16; // above the "重新加载" button
    NuvoTextStyle notice;
    int spinnerSize = 28;
    qreal spinnerStroke = 2.5;

    // History cards.
    int listInset = 16;
    int cardGap = 12;
    int cardHeaderTopInset = 14;
    int cardHeaderSideInset = 16;
    int cardHeaderBottomInset = 12;
    int cardHeaderLineGap = 4;
    NuvoTextStyle cardTitle;
    NuvoTextStyle cardSubtitle;

    // The agreement page's progress bar.
    int progressHeight = 2;

    // The HTML view: transparent over the page, text in ink.
    [[nodiscard]] QString htmlViewStyleSheet() const;
    [[nodiscard]] QString progressBarStyleSheet() const;
    [[nodiscard]] static const LegalPageStyle &standard();
};
