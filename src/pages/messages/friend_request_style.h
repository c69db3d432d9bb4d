#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QSize>

// Looks of the rows of the "新的朋友" screen, in logical pixels.
struct FriendRequestStyle final {
    QColor background; // the page behind the lists
    QColor surface; // the rows
    QColor divider; // the thin line under each row, and the outlined button's border
    QColor accent; // the filled "同意" button and the spinner
    QColor onAccent;
    QColor avatarFallback; // the light green disc behind a missing avatar's first character
    NuvoTextStyle name; // bold, one line
    NuvoTextStyle detail; // the message line and the terminal labels (grey, 12 px)
    NuvoTextStyle buttonText;
    NuvoTextStyle initial;
    int paddingH = 16;
    int paddingV = 12;
    int avatarSize = 48;
    int avatarGap = 12;
    int lineGap = 4;
    int actionGap = 8; // between identity and action, and between two buttons
    int narrowWidth = 240; // below it the action goes under the identity
    int stackGap = 8;
    QSize button { 60, 30 };
    int spinnerSize = 26;
    qreal spinnerStroke = 2.5;

    [[nodiscard]] static const FriendRequestStyle &standard();
};
