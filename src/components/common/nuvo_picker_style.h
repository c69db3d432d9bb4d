#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QString>

#include <functional>

class QHBoxLayout;
class QWidget;

// Looks of the date and time pickers and of the boxed text fields, in logical pixels.
struct NuvoPickerStyle final {
    int buttonMinWidth = 64;
    int buttonMinHeight = 40;
    int buttonRadius = 8;
    int buttonFontSize = 14;
    int buttonFontWeight = 600;
    int timeButtonHorizontalPadding = 12;
    int timeButtonVerticalPadding = 10;
    int dialogRadius = 16;
    QColor accent;
    QColor onAccent;
    QColor text;
    QColor muted;
    QColor outline;
    QColor background;
    QColor surface;
    QColor headerBackground; // date header and time fields
    NuvoTextStyle header;
    NuvoTextStyle timeDigits;
    NuvoTextStyle monthTitle; // the date picker's month between its arrows
    int monthArrowSize = 22;

    // Boxed text fields.
    int fieldPadding = 12;
    int fieldRadius = 12;
    int searchFieldRadius = 24;
    int searchIconSize = 20;

    [[nodiscard]] QString cancelButtonStyleSheet() const;
    [[nodiscard]] QString confirmButtonStyleSheet() const;
    [[nodiscard]] static const NuvoPickerStyle &standard();

    // The right-aligned "取消" / "确定" row both pickers end with.
    [[nodiscard]] QHBoxLayout *buildButtonRow(QWidget *parent, std::function<void()> onCancel,
                                              std::function<void()> onConfirm) const;
};
