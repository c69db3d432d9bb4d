#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the candidate tile and of the add friend page around it, in logical pixels.
struct FriendCandidateTileStyle final {
    // The tile: a white rounded card with a light border, at least 60 high, 8 apart.
    int minHeight = 60;
    int gap = 8;
    int sideInset = 16; // between the list's edges and the cards
    int radius = 16;
    int padding = 12;
    int avatarSize = 40;
    int textGap = 12; // after the avatar
    int lineGap = 2; // between the name and the second line
    QColor card;
    QColor border;
    QColor avatarGround;
    QColor avatarInitial;
    NuvoTextStyle name;
    NuvoTextStyle secondLine;

    // The relationship button: a small filled pill.
    int buttonMinWidth = 72;
    int buttonMaxWidth = 240;
    int buttonHeight = 30;
    int buttonGap = 8; // between the texts and the button
    QColor button;
    QColor buttonDisabled;
    QColor buttonText;
    NuvoTextStyle buttonLabel;

    // The page: the search band, section titles and texts.
    int bandPadding = 12;
    int sectionTitleHeight = 40;
    QColor band;
    QColor pageBackground;
    NuvoTextStyle sectionTitle;
    NuvoTextStyle sectionText;
    int requestAvatarSize = 64; // in the request dialog

    [[nodiscard]] static const FriendCandidateTileStyle &standard();
};
