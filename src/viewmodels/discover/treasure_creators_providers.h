#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/discover/treasure_creators_view_model.h"

// Kept for the session (closing the screen keeps the last lists); rebuilt, and loading again, when the session
// identity or the creator repository changes, and after the sign-out's invalidation.
extern const NotifierProvider<TreasureCreatorsViewModel> treasureCreatorsViewModelProvider;
