#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the screens of one chat group: its detail page with the management section, the removal page and the
// choice of the next owner.
struct ChatGroupScreenStyle final {
    QColor pageBackground;
    QColor card; // the white cards and rows
    QColor ink;
    QColor muted;
    QColor divider;
    QColor accent;
    QColor accentPale; // behind the group's forum icon and the members' initials
    QColor badge; // the "群主" pill
    QColor onBadge;
    QColor sheetBarrier;
    NuvoTextStyle groupName;
    NuvoTextStyle cardTitle;
    NuvoTextStyle sectionLabel; // "社群管理"
    NuvoTextStyle body;
    NuvoTextStyle mutedText;
    NuvoTextStyle memberName;
    NuvoTextStyle memberMeta;
    NuvoTextStyle badgeText;
    NuvoTextStyle initial; // the first character in a member's avatar
    NuvoTextStyle hint; // the grey lines of the management page
    NuvoTextStyle smallButton;
    int pagePadding = 16;
    int cardGap = 12;
    int cardPadding = 16;
    int cardRadius = 12;
    int rowGap = 8;
    int actionGap = 24; // above the action area
    int contentMaxWidth = 720;
    int headerIconSize = 56;
    int headerIconGlyph = 28;
    int memberAvatarSize = 40;
    int memberRowHeight = 60;
    int buttonHeight = 48;
    int smallButtonHeight = 32;
    int smallButtonPadding = 14;
    int recoveryButtonMinHeight = 48;
    int recoveryMaxWidth = 420;
    int recoverySideBySideWidth = 320;
    int bottomButtonHeight = 52;
    int iconSize = 18;
    int badgePaddingX = 8;
    int badgeHeight = 20;
    int searchMaxLength = 64;
    int searchHeight = 40;
    int sheetCornerRadius = 24;
    int sheetPadding = 20;
    int applicationMaxLength = 100;
    int applicationLines = 3;
    int fieldHeight = 52;
    int spinnerSize = 28;
    qreal spinnerStroke = 2.5;

    [[nodiscard]] static const ChatGroupScreenStyle &standard();
};
