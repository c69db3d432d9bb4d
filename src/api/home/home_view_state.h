#pragma once

#include "api/home/home_content.h"

// The state of the home tab: the content shown and the selected tab and banner.
struct HomeViewState final {
    HomeContent content;
    int selectedCategoryIndex = 0;
    int selectedBannerIndex = 0;

    friend bool operator==(const HomeViewState &, const HomeViewState &) = default;
};
