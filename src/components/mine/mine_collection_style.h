#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Colours and metrics of the collection lists: their states, the chat group rows and the pills.
struct MineCollectionStyle final {
    QColor accent; // the green of bars, buttons and icons
    QColor lightGreen; // behind the empty-state icon and under pills
    QColor secondaryText;
    QColor divider; // row dividers and skeleton blocks
    QColor flatBackground; // behind flat rows
    QColor rowBackground;

    // Empty and error states.
    int emptyIconDisc = 72;
    int emptyIconSize = 34;
    int emptySpacing = 12;
    int emptyMargin = 32;
    NuvoTextStyle emptyTitle;
    NuvoTextStyle emptyMessage;
    int retryButtonHeight = 40;
    int retryButtonWidth = 132;
    // The loading skeleton: blocks alternately tall and short, the first tall.
    int skeletonTall = 176;
    int skeletonShort = 92;
    int skeletonGap = 12;
    int skeletonMargin = 16;
    int skeletonRadius = 12;
    int skeletonBlocks = 4;
    // Lists.
    int footerHeight = 52;
    int listMargin = 16;
    int cardGap = 12;
    int dividerInset = 16;
    int progressHeight = 2;
    qreal emptyTopShare = 0.12; // of the window height, above the empty state
    NuvoTextStyle statusText;

    // The chat group row.
    int groupRowHeight = 68;
    int groupRowPadding = 16;
    int groupAvatar = 40;
    int groupAvatarRadius = 8;
    int groupTextGap = 12;
    int groupLineGap = 4;
    NuvoTextStyle groupName;
    NuvoTextStyle groupMeta;
    // The role pill beside the name.
    int pillHeight = 18;
    int pillPadding = 6;
    int pillGap = 6;
    int pillMaxWidth = 88;
    NuvoTextStyle pillText;
    QColor unknownRoleText, unknownRoleFill;
    QColor ownerRoleText, ownerRoleFill;
    QColor adminRoleText, adminRoleFill;
    QColor memberRoleText, memberRoleFill;
    // The join button: a filled stadium.
    int joinHeight = 30;
    int joinPadding = 14;
    int joinGap = 12;
    NuvoTextStyle joinText;
    qreal joinDisabledOpacity = 0.55;

    [[nodiscard]] static const MineCollectionStyle &standard();
};
