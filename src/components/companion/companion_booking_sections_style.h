#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the booking page's blocks, in logical pixels.
struct CompanionBookingSectionsStyle final {
    NuvoTextStyle stateTitle; // large: the state's title
    NuvoTextStyle title; // medium title: product, headings of rows
    NuvoTextStyle nameTitle; // large title: the staff member's name
    NuvoTextStyle body; // values, texts of the service
    NuvoTextStyle small; // labels, the booking number
    NuvoTextStyle muted; // hints, explanations
    NuvoTextStyle amber; // the rating line
    NuvoTextStyle emphasisedAmount; // the amount to pay, 22 px dark green
    QColor accent; // icons
    QColor amberIcon; // the after-sales icon
    QColor tint; // the light green behind the centred icon and the avatar
    int stateIconSize = 30;
    int stateCircle = 58;
    int rowIconSize = 18;
    int rowLabelWidth = 42;
    int coverSize = 62;
    int avatarRadius = 30;
    int avatarGap = 14;
    int costGap = 12;
    // Below this width, with text scaled up, a cost's label stands above its amount.
    int costStackWidth = 340;

    [[nodiscard]] static const CompanionBookingSectionsStyle &standard();
};
