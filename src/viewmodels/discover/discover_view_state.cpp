/*
 * Returns a copy of the screen state with one tab replaced.
 */
#include "viewmodels/discover/discover_view_state.h"

DiscoverViewState DiscoverViewState::withTab(int index, DiscoverTabState tabState) const
{
    DiscoverViewState next = *this;
    next.tabs.insert(index, std::move(tabState));
    return next;
}
