#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QString>

// The look of a poster by its target's type: "creator" and "community" have their own, every other type the
// post look.
struct SharePosterTheme final {
    QString label;
    QColor accent;
    QColor backgroundStart; // top left
    QColor backgroundEnd; // bottom right
    QColor pictureStart;
    QColor pictureEnd;
    QColor base;
    QString placeholderText; // on the picture area when there is no picture

    [[nodiscard]] static SharePosterTheme forType(const QString &targetType);
};

// Metrics of the poster canvas (360 x 480 logical pixels) and of the poster page around it.
struct SharePosterStyle final {
    int canvasWidth = 360;
    int canvasHeight = 480;
    qreal renderPixelRatio = 3.0; // every poster is 1080 x 1440 pixels
    int padding = 24;
    int badgeRadius = 14;
    int heroRadius = 24;
    int avatarCircle = 190;
    int avatarPadding = 8;
    qreal avatarTint = 0.12;
    int qrBox = 82;
    int qrRadius = 12;
    int qrPadding = 7;

    QColor brand; // the badge and the product name
    QColor onBrand;
    QColor qrSurface;
    QColor qrInk;
    QColor authorText;
    QColor summaryText;
    QColor scanHint;
    QColor onPicture; // the placeholder text

    // The page around the poster.
    QColor pageBackground;
    QColor panel;
    QColor statusText;
    int pagePadding = 16;
    int previewRadius = 16;
    int panelMaxWidth = 560;
    qreal panelMaxHeightFraction = 0.45;
    int panelColumnBelow = 480; // narrower panels stack the buttons
    int buttonGap = 12;
    int buttonHeight = 44;

    [[nodiscard]] static const SharePosterStyle &standard();
};
