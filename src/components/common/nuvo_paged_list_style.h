#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the cursor-paged list's status rows, in logical pixels.
struct NuvoPagedListStyle final {
    // Loading more starts when less than this remains below the viewport, in both modes.
    int loadMoreDistance = 280;
    int spinnerSize = 24;
    qreal spinnerStroke = 2.5;
    int statusRowPadding = 16;
    int spinnerFrameMs = 33; // how often a painted spinner row turns on
    QColor spinner;
    NuvoTextStyle secondaryText; // empty label and end of list
    NuvoTextStyle actionText; // the retry and load-more text buttons
    QColor actionDisabled; // a text button that cannot be used now (refresh failed, while refreshing)

    [[nodiscard]] static const NuvoPagedListStyle &standard();
};
