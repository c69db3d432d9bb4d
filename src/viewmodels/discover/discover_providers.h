#pragma once

#include "providers/provider.h"
#include "providers/notifier_provider.h"
#include "viewmodels/discover/discover_session_key.h"
#include "viewmodels/discover/discover_view_model.h"

// Generation and untrimmed user id of the session store; changes only when one of the two does.
extern const Provider<DiscoverSessionKey> discoverSessionKeyProvider;
// Kept until invalidated; rebuilt (every tab empty again) when a repository or the session key changes.
extern const NotifierProvider<DiscoverViewModel> discoverViewModelProvider;
