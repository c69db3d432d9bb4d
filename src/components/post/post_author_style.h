#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the author line of posts and of the small follow button, in logical pixels.
struct PostAuthorStyle final {
    // PostAuthorHeader.
    int avatarSize = 40;
    int avatarTapSize = 44;
    // The avatar is decoded at this size and stored at most at the disk bound, whatever the source.
    int avatarDecodeSize = 256;
    int avatarDiskMaxSize = 512;
    int avatarNameGap = 8;
    int verifiedGap = 4;
    int verifiedSize = 16;
    int subtitleGap = 2;
    int trailingGap = 8;
    qreal trailingMaxShare = 0.4;
    QColor verified; // the verified mark after the name
    NuvoTextStyle name;
    NuvoTextStyle subtitle;

    // PostFollowButton.
    int followMinWidth = 64;
    int followHorizontalPadding = 12;
    int followRadius = 16;
    int followSpinnerSize = 16;
    qreal followSpinnerStroke = 2;
    QColor followingBackground;
    QColor followingText;
    QColor followBackground;
    QColor followText;
    NuvoTextStyle followLabel;

    [[nodiscard]] static const PostAuthorStyle &standard();
};
