#pragma once

#include "viewmodels/discover/discover_tab_state.h"

#include <QMap>

// The discover screen: the selected inner tab (0 square, 1 following, 2 my communities) and every tab's state.
struct DiscoverViewState final {
    static constexpr int kSquareTab = 0;
    static constexpr int kFollowingTab = 1;
    static constexpr int kCommunitiesTab = 2;

    int selectedTab = kSquareTab;
    // Always holds the keys 0, 1 and 2.
    QMap<int, DiscoverTabState> tabs { { kSquareTab, {} }, { kFollowingTab, {} }, { kCommunitiesTab, {} } };

    // The empty tab state for an index without an entry.
    [[nodiscard]] DiscoverTabState tab(int index) const { return tabs.value(index); }
    [[nodiscard]] DiscoverTabState currentTab() const { return tab(selectedTab); }
    [[nodiscard]] DiscoverViewState withTab(int index, DiscoverTabState tabState) const;
};
