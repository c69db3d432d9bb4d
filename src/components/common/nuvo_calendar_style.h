#pragma once

#include <QColor>
#include <QFont>

#include <chrono>

// Looks of the kit's month calendar, in logical pixels: every calendar of the app draws its days with these.
struct NuvoCalendarStyle final {
    QColor day; // numbers of selectable days
    QColor outsideDay; // numbers of a neighbouring month's days
    QColor selected; // the circle of a selected day or range end
    QColor onSelected; // its number
    QColor band; // the band under the days of a chosen range
    QColor weekday; // the weekday row
    QFont dayFont; // 14 px; semi-bold on a selected day
    QFont weekdayFont; // 12 px
    qreal disabledOpacity = 0.45; // numbers of days that may not be chosen
    int dotSize = 6;
    int dotGap = 4;
    int weekdayGap = 4; // between the weekday row and the first week
    std::chrono::milliseconds bandFade { 200 };

    // The staff calendar's compact grid: 30-px circles with a row of marks under them.
    int compactCircle = 30;
    // The pickers' grid: 40-px circles, rows at least 48 high.
    int pickerCircle = 40;
    int pickerRowHeight = 48;
    int pickerRowGap = 2;
    // The date picker dialog's grid, seven columns inside the standard dialog's width.
    int dialogCircle = 34;
    int dialogRowHeight = 42;

    [[nodiscard]] static const NuvoCalendarStyle &standard();
};
