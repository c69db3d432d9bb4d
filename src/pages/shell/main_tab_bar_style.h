#pragma once

#include <QColor>
#include <QFont>

// Looks of the main shell's bottom tab bar and the unread badge of its messages tab.
struct MainTabBarStyle final {
    QColor background; // bar surface
    QColor divider; // 1 px line above the bar
    QColor selectedLabel;
    QColor unselectedLabel;
    QColor badgeBackground;
    QColor badgeText;
    QFont label; // 12 px, weight 500
    QFont badge; // 9 px
    int barHeight = 58;
    int iconSize = 24;
    int iconLabelGap = 2;
    int dividerThickness = 1;
    // Below this height (bottom inset included) the bar draws nothing.
    int minimumHeight = 59;
    int badgeMinWidth = 16;
    int badgeHeight = 16;
    int badgeHorizontalPadding = 4;

    [[nodiscard]] static MainTabBarStyle fromTheme();
    // The style sheet of the bar and its items, for the widget marked with objectName "mainTabBar".
    [[nodiscard]] QString styleSheet() const;
};
