#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the discover tab: the tab strip, the notice row, the following header, the placeholders, the
// community sections and the publish button, in logical pixels.
struct DiscoverPageStyle final {
    int tabStripHeight = 48;
    int tabStripMargin = 16;
    int progressHeight = 2;
    int pageMargin = 16;
    int cardGap = 12;
    int endSpace = 96;
    // Placeholders of a first load.
    int postSkeletonGap = 12;
    int communitySkeletonHeight = 80;
    int communitySkeletonGap = 10;
    int skeletonRadius = 16;
    QColor skeleton;
    // The notice row.
    int noticePadding = 12;
    int noticeRadius = 12;
    QColor noticeBackground;
    QColor noticeIcon;
    NuvoTextStyle notice;
    // The following header.
    int avatarSize = 48;
    int avatarTileWidth = 64;
    int followingPadding = 12;
    int followingGap = 8;
    QColor followingBackground;
    QColor moreCircle;
    QColor moreIcon;
    QColor placeholder; // the tinted box of missing avatars and covers
    QColor placeholderIcon;
    NuvoTextStyle avatarName;
    // The error view.
    int errorIconSize = 56;
    QColor errorIcon;
    NuvoTextStyle errorText;
    NuvoTextStyle emptyText;
    // The community sections.
    NuvoTextStyle sectionTitle;
    int sectionGap = 12;
    // The publish button.
    int fabSize = 56;
    int fabMargin = 16;
    int fabIconSize = 24;
    QColor fab;
    QColor fabIcon;
    QColor fabShadow;
    QColor background;
    QColor surface;

    [[nodiscard]] static const DiscoverPageStyle &standard();
};
