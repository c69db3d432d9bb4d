#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the companion views (covers with their painted landscape, the home entry), in logical pixels.
struct CompanionStyle final {
    // Cover.
    int coverRadius = 16;
    int coverCompactRadius = 12;
    int coverFadeInMs = 180;

    // Painted landscape.
    QColor skyTop; // pale green, top left of the diagonal
    QColor skyBottom; // pale sand, bottom right
    QColor sun;
    QColor hills[3]; // back to front, light to dark green
    QColor tower; // cream towers of the default service
    QColor roof; // brown roofs
    QColor path; // pale yellow path of other services

    // Entry surfaces.
    int surfaceRadius = 12;
    QColor surfaceBorder; // hairline light grey
    QColor surface; // white
    QColor tintedSurface; // light green of the orders row
    int entryPadding = 12;
    int entrySpacing = 8;
    int entryOuterSpacing = 10;
    int demandCoverSize = 58;
    int rowIconSize = 20;
    int rowMinHeight = 44;
    NuvoTextStyle entryTitle; // medium weight
    NuvoTextStyle entrySubtitle; // small, grey
    NuvoTextStyle noticeTitle;
    QColor icon; // accent green
    int recentCoverSize = 54;
    int tileIconSize = 24; // the benefits tiles
    int linkIconSize = 22; // the service links
    // Rows inside a surface keep off its hairline and rounded corners.
    int surfaceContentInset = 4;
    QColor shortcutAmber; // "待付款", the coupons tile
    QColor shortcutBlue; // "待出行"
    QColor shortcutPurple; // "售后"
    QColor tilePink; // the mall or income and the invite or records tiles

    // Panels, badges, titles and steps of the companion screens.
    int panelRadius = 16;
    int panelPadding = 16;
    int panelSpacing = 12;
    int panelOuterSpacing = 6; // a little space above and below a panel
    QColor accent; // the badge's default colour, selected steps
    QColor amber; // pending bookings, notes that wait on the user
    QColor grey; // steps after the current one, their connectors
    qreal badgeFillOpacity = 0.09;
    NuvoTextStyle badgeText; // small, medium weight
    NuvoTextStyle sectionTitle; // the theme's medium title
    NuvoTextStyle stepText; // small
    int stepRadius = 14; // times the text scale
    int stepTextGap = 8;
    // The page and its command banner.
    QColor pageBackground; // warm off-white
    QColor bannerFill; // light green
    NuvoTextStyle bannerText;
    int progressHeight = 3;
    int asyncSpinnerInset = 24;
    // The invitation campaign sheet takes at most this share of the window's height.
    qreal campaignSheetHeightFraction = 0.7;
    NuvoTextStyle failureText;
    // The booking card of a bookings list.
    NuvoTextStyle cardTitle; // bold, the product
    NuvoTextStyle cardLine; // the time and party size, grey
    NuvoTextStyle cardName; // medium, the staff member
    NuvoTextStyle cardAmount; // bold, accent green
    QFont cardButton; // small, medium weight
    // The friend rows of the on-site contact picker.
    int friendRowHeight = 64;
    int friendRowPadding = 12;
    int friendRowRadius = 12;
    int friendRowGap = 12; // between the avatar, the texts and the mark
    int friendAvatarSize = 40;
    int friendMarkSize = 18;
    int friendMarkDot = 8; // the dot of the chosen friend's mark
    int friendLineGap = 2; // between the name and the number
    qreal friendDisabledOpacity = 0.5; // avatar and mark while the friendship is verified
    QColor friendRowBorder; // hairline; the accent for the chosen friend
    QColor friendMutedText; // the texts while the friendship is verified
    QColor friendMarkRing; // the ring of an unchosen friend's mark
    NuvoTextStyle friendName; // medium, the shown name
    NuvoTextStyle friendNumber; // small, grey, "CoBo号" and the public number
    QFont friendInitial; // the initial on the avatar's ground while there is no picture

    [[nodiscard]] static const CompanionStyle &standard();
};
