#pragma once

#include "components/mine/mine_style.h"

#include <QFont>
#include <QSize>

// The managers list and the invite sheet: painted rows inside section cards on the page ground.
struct CreatorManagerStyle final {
    int pageInset = 16; // left and right of the cards
    int sectionGap = 16; // above each section's card
    int cardInset = 14; // inside a card
    int noticeHeight = 84;
    int quotaHeight = 32;
    int headerHeight = 60;
    int tileHeight = 72;
    int tileWithExpiryHeight = 84;
    int emptyHeight = 56;
    int avatarSize = 40;
    int gap = 10;
    // The small action buttons: the follow-button sizing with 12 by 8 inside.
    QSize actionButton { 68, 30 };
    int buttonGap = 8;
    int badgeHeight = 20;
    int badgePadding = 8;
    QFont actionFont;
    QFont titleFont;
    QFont subtitleFont;
    QFont badgeFont;

    [[nodiscard]] static const CreatorManagerStyle &standard();
};
