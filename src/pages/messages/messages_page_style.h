#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the messages page, its chats list and rows, in logical pixels.
struct MessagesPageStyle final {
    // Page frame.
    QColor pageBackground; // warm off-white below the bands
    QColor band; // white app bar, tab band and search band
    int appBarHeight = 48;
    int appBarStart = 16;
    int appBarEnd = 12;
    NuvoTextStyle tabSelected;
    NuvoTextStyle tabUnselected;
    QColor tabFocus; // keyboard focus of a tab: the accent at 8 %
    QColor tabIndicator;
    int tabLabelSize = 16;
    int tabGap = 24;
    int tabIndicatorHeight = 2;
    qreal tabIndicatorRadius = 3;

    // Search band.
    int searchBandHorizontal = 16;
    int searchBandVertical = 8;
    int searchHeight = 33;
    qreal searchRadius = 16.5;
    QColor searchFill;
    QColor searchBorder;
    QColor searchFocusBorder;
    qreal searchFocusBorderWidth = 1.5;
    QColor searchIcon;
    int searchIconSize = 18;
    int connectionBarHeight = 2;
    QColor connectionBar;

    // Rows.
    int rowMinHeight = 60;
    int rowHorizontal = 16;
    int rowVertical = 10;
    int avatarSize = 40;
    qreal avatarRadius = 10;
    int avatarGap = 12;
    int lineGap = 4;
    qreal pinnedRadius = 12;
    QColor rowBackground;
    QColor pinnedC2c; // warm yellow
    QColor pinnedGroup; // pale green
    QColor divider;
    NuvoTextStyle title;
    NuvoTextStyle secondLine;
    NuvoTextStyle time;
    NuvoTextStyle mention;
    NuvoTextStyle fallbackLetter;
    QColor fallbackFill;
    QColor fallbackIcon;
    QColor badge;
    NuvoTextStyle badgeText;
    int badgeHeight = 16;
    int badgeShift = 2;

    // Notice rows.
    QColor noticeBackground; // pale amber
    QColor noticeIconCircle;
    QColor noticeIcon;
    int noticeIconSize = 22;
    QColor chevron;
    NuvoTextStyle noticeTitle;
    NuvoTextStyle noticeSubtitle;

    // Delete action.
    QColor deleteAction;
    QColor onDeleteAction;
    int deleteIconSize = 22;
    NuvoTextStyle deleteText;
    int deleteSpinnerSize = 20;

    // Section views.
    QColor placeholder;
    int placeholderRows = 5;
    int placeholderGap = 20;
    int placeholderBarGap = 3;
    NuvoTextStyle stateTitle;
    NuvoTextStyle stateText;
    QColor stateIcon;
    int stateIconSize = 48;
    int stateHeight = 220;
    QColor retryBorder;
    NuvoTextStyle retryText;
    int retryHeight = 36;
    int retryPadding = 20;
    int listBottomSpace = 24;

    [[nodiscard]] static const MessagesPageStyle &standard();
};
