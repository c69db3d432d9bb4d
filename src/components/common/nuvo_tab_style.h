#pragma once

#include <QColor>
#include <QFont>

#include <chrono>

// Looks of the sliding tab strip and the secondary tab bar, in logical pixels.
struct NuvoTabStyle final {
    QColor selected; // label and underline of the selected tab
    QColor unselected; // labels of the other tabs
    QColor barBackground;
    QColor barBorder;
    QFont labelFont; // family and weight of tab labels; the strip sets the size
    int labelWeight = 500;
    int indicatorHeight = 2;
    std::chrono::milliseconds revealDuration { 220 };
    std::chrono::milliseconds pageDuration { 220 };

    // The secondary tab bar's strip.
    int barPadding = 16;
    int barFontSize = 14;
    int barHeight = 48;
    int barSpacing = 24;
    int barMinTabWidth = 80;
    int fillMinHeight = 44;
    qreal fillLineHeight = 1.4;
    int fillExtraHeight = 16;
    int fillIndicatorWidth = 24;
    int barBorderWidth = 1;

    // The hint at an edge with more tabs beyond it: a fade into the bar's colour with a small chevron.
    QColor moreFade;
    QColor moreChevron;
    int moreHintWidth = 36;
    int moreChevronSize = 16;

    // Tab widths.
    int fillMinTabWidth = 44;
    int fillLabelAllowance = 16;

    // The label colour between unselected (0) and selected (1).
    [[nodiscard]] QColor labelColor(qreal emphasis) const;
    [[nodiscard]] static const NuvoTabStyle &standard();
};
