#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the report form, in logical pixels; colours come from the theme's tokens.
struct ReportFormStyle final {
    QColor pageBackground;
    QColor surface; // the note field and the bottom bar
    QColor hairline; // the note field's border and the bottom bar's top line
    QColor thumbnailPlaceholder; // behind a thumbnail whose picture does not decode
    QColor removeBadge; // the round remove button over a thumbnail
    QColor onRemoveBadge;
    QColor accent; // the add button's icon

    int pageInset = 16;
    int sectionGap = 20;
    int rowGap = 8;
    int reasonRowHeight = 44;
    int noteMinLines = 3;
    int noteMaxLines = 5;
    int fieldRadius = 12;
    int fieldPadding = 10;
    int thumbnailSize = 88;
    int thumbnailDecodeSize = 264;
    int thumbnailRadius = 10;
    int thumbnailGap = 10;
    int removeButtonSize = 22;
    int removeButtonInset = 4;
    int addIconSize = 18;
    int submitMinHeight = 52;
    int bottomBarPadding = 12;

    NuvoTextStyle heading;
    NuvoTextStyle reason;
    NuvoTextStyle fieldText;
    NuvoTextStyle hint; // the evidence hint and the counter: small grey text

    [[nodiscard]] static const ReportFormStyle &standard();
};
