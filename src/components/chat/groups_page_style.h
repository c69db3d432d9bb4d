#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Colours and metrics of the groups tab, its group code search sheet and the scan page.
struct GroupsPageStyle final {
    QColor header; // white behind the tab strip and the search row
    QColor content; // off-white behind the lists
    QColor icon;
    QColor fieldFill;
    QColor border;
    int tabBarHeight = 48;
    int tabStripMargin = 16;
    int actionButton = 44;
    int actionIcon = 22;
    int menuIcon = 18;
    int searchMargin = 16;
    int searchBottom = 10;
    int searchHeight = 38;
    int searchRadius = 19;
    int searchIcon = 16;
    int clearIcon = 16;
    NuvoTextStyle searchText;

    // The group code search sheet.
    QColor sheetSurface;
    QColor sheetBarrier;
    int sheetCornerRadius = 16;
    int sheetPadding = 20;
    int sheetGap = 12;
    int fieldHeight = 52;
    int buttonHeight = 44;
    NuvoTextStyle sheetTitle;
    NuvoTextStyle explanation;
    NuvoTextStyle message;
    int resultPadding = 12;
    int resultRadius = 12;
    int resultAvatar = 48;
    NuvoTextStyle resultName;
    NuvoTextStyle resultSubtitle;

    // The scan page.
    NuvoTextStyle scanText;

    [[nodiscard]] static const GroupsPageStyle &standard();
};
