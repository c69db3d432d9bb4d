#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the group notice screen ("群申请") and its management-change section, in logical pixels.
struct GroupNoticeStyle final {
    NuvoTextStyle sectionTitle;
    NuvoTextStyle name; // applicant, member and group names (bold)
    NuvoTextStyle body;
    NuvoTextStyle small; // times, tags, status labels
    QColor accent; // group names, the header bar, the marked words, the approve button
    QColor muted; // grey texts
    QColor badge; // the pending count
    QColor onBadge;
    QColor danger; // the removal tag
    QColor dangerPale; // behind the removal tag
    QColor cardFill;
    QColor cardBorder;
    QColor messageFill; // the applicant's message box
    QColor avatarFill; // behind an avatar's initial
    QColor divider;
    int cardRadius = 16;
    int cardPadding = 14;
    int cardGap = 12;
    int headerBarWidth = 4;
    int headerBarHeight = 18;
    int headerGap = 8;
    int headerBottomGap = 14;
    int sectionBottomGap = 24;
    int avatarSize = 46;
    int avatarDecode = 256;
    int avatarDiskBound = 512;
    int rowGap = 12;
    int managementRowMinHeight = 80;
    int markAreaWidth = 88;
    int markAreaHeight = 48;
    int badgeHeight = 18;
    int badgeRadius = 9;
    int badgePadding = 6;
    int messageRadius = 10;
    int messagePadding = 10;
    int tagRadius = 6;
    int tagPadding = 6;
    int buttonHeight = 32;
    int spinnerSize = 20;
    qreal spinnerStroke = 2;
    int pagePadding = 16;
    int contentMaxWidth = 760; // a wide window keeps the sections in a centred column

    [[nodiscard]] static const GroupNoticeStyle &standard();
};
