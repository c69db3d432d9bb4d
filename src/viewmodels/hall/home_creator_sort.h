#pragma once

#include <QString>

// The orders of the hall of fame ranking. The filter page offers the first four; newCreator only travels.
enum class HomeCreatorSort {
    comprehensive,
    followers,
    posts,
    recentActivity,
    newCreator,
};

// The server's sort text: "comprehensive", "followers", "posts", "recent_activity" or "new_creator".
[[nodiscard]] QString homeCreatorSortText(HomeCreatorSort sort);
// The enumerator's own name ("recentActivity"), as keys of the sort buttons use it.
[[nodiscard]] QString homeCreatorSortName(HomeCreatorSort sort);
