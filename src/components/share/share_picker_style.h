#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>

// Looks of the in-app share picker, in logical pixels; colours come from the theme's tokens.
struct SharePickerStyle final {
    QColor pageBackground;
    QColor surface;
    QColor divider;
    QColor avatarPlaceholder; // behind a missing avatar
    QColor avatarIcon;
    QColor chevron;
    QColor accent; // the reload icon of a group without its summary
    QColor cardTint; // behind the link in the confirmation

    int pageInset = 16;
    int gap = 8;
    int rowHeight = 64;
    QMargins rowPadding { 16, 12, 16, 12 };
    int avatarSize = 40;
    int avatarRadius = 8; // groups; people are round
    int avatarIconSize = 22;
    int rowIconSize = 18;
    int cardRadius = 10;
    int cardPadding = 12;
    int dialogWidth = 300;

    NuvoTextStyle name;
    NuvoTextStyle note; // "群资料暂不可用", the sending line, empty texts
    NuvoTextStyle dialogTitle;
    NuvoTextStyle body;
    NuvoTextStyle cardTitle;

    [[nodiscard]] static const SharePickerStyle &standard();
};
