#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the read-receipt label under the user's group messages and of the read-members dialog, in logical
// pixels.
struct GroupReadReceiptStyle final {
    // Label.
    NuvoTextStyle label; // small label text; its colour is set per state
    QColor partlyRead; // while some members have not read the message
    QColor allRead; // once every member has read it
    int labelTopGap = 4;

    // Dialog.
    NuvoTextStyle title;
    NuvoTextStyle body;
    NuvoTextStyle note; // the small notes under the list
    QColor tabSelected; // the shown list's tab: primary colour at 8 %
    QColor tabText;
    int titleGap = 12;
    int sectionGap = 8;
    int tabHeight = 36;
    int tabRadius = 8;
    int avatarSize = 40;
    int rowPadding = 8;
    int rowGap = 12; // between avatar and name
    qreal listHeightFraction = 0.42; // of the window height
    int listMaxHeight = 340;
    int nearEndDistance = 80; // scrolling this close to the end loads the next page
    int spinnerSize = 20;
    qreal spinnerStroke = 2;
    QColor spinner;
    QColor avatarPlaceholder;

    [[nodiscard]] static const GroupReadReceiptStyle &standard();
};
