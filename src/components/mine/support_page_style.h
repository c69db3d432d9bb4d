#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>

// Looks of the support pages (help and feedback, and the pages that borrow its section label and dashed
// tiles), in logical pixels. Colours come from the theme's tokens.
struct SupportPageStyle final {
    QColor pageBackground; // behind the cards and the section labels
    QColor surface; // cards, fields, tiles
    QColor hairline; // field borders and row dividers
    QColor accent; // links, the checked box, the dashed upload tile
    QColor muted; // hints, notes, counters
    QColor tintedBox; // behind the diagnostics text
    QColor deleteBadge; // the round delete button of a screenshot
    QColor onDeleteBadge;

    // SupportSectionLabel.
    int sectionLabelMinHeight = 38;
    int sectionLabelInset = 16;
    NuvoTextStyle sectionLabel;

    // The page's column.
    int pageInset = 16;
    int blockGap = 12;
    int smallGap = 6;

    // Bordered fields (the type selector) and cards.
    int fieldMinHeight = 50;
    int fieldRadius = 12;
    int fieldBorder = 1;
    QMargins fieldPadding { 14, 0, 12, 0 };
    NuvoTextStyle fieldText;
    NuvoTextStyle body;
    NuvoTextStyle note;
    NuvoTextStyle caption;
    int cardInset = 16;
    int cardRadius = 12;

    // DashedBorder.
    int dashRadius = 12;
    qreal dashStroke = 1.0;
    qreal dashLength = 6.0;
    qreal dashGap = 4.0;

    // Screenshot tiles.
    int tileSize = 92;
    int tileRadius = 12;
    int tileGap = 10;
    int deleteButtonSize = 22;
    int deleteButtonInset = 4;
    int plusIconSize = 24;
    qreal inertTileOpacity = 0.55;
    NuvoTextStyle tileLabel;

    // FAQ rows.
    QMargins faqRowPadding { 16, 14, 16, 14 };
    int faqChevronSize = 16;
    NuvoTextStyle faqQuestion;
    NuvoTextStyle faqAnswer;

    // The description field.
    int descriptionMinLines = 5;
    int descriptionMaxLines = 7;

    // FeedbackDiagnosticsPanel.
    int diagnosticsBoxRadius = 8;
    int diagnosticsBoxPadding = 10;
    NuvoTextStyle panelTitle;
    NuvoTextStyle diagnosticsText;

    [[nodiscard]] static const SupportPageStyle &standard();
};
