#pragma once

#include <QColor>

// Looks of the image views, their placeholders and the two full-screen viewers, in logical pixels.
struct NuvoImageStyle final {
    // Fallback box of a picture: pale accent with a spinner while loading, else a landscape icon.
    QColor fallbackBackground;
    QColor fallbackIcon;
    QColor spinner;
    int spinnerSize = 20;
    qreal spinnerStroke = 2;
    int fallbackIconSize = 24;
    // Tap-to-retry tile of a thumbnail.
    QColor retryTileBackground;
    QColor retryTileIcon;
    int retryIconSize = 22;
    // Full-screen viewers.
    QColor viewerBackground;
    QColor viewerForeground;
    QColor viewerToolbarShaded;
    QColor viewerButton;
    int viewerColorChangeMs = 200;
    int viewerFadeInMs = 180;
    int viewerFadeOutMs = 1000;
    int toolbarHorizontalPadding = 16;
    int albumTopRowPadding = 8;
    int albumButtonSize = 44;
    int albumDecodeSize = 1440;
    int albumFailurePadding = 24;
    int albumFailureGap = 8;
    int thumbnailSize = 480;

    [[nodiscard]] static const NuvoImageStyle &standard();
};
