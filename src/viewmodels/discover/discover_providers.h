#pragma once

#include "models/common/cursor_page.h"
#include "providers/async_provider.h"
#include "providers/notifier_provider.h"
#include "viewmodels/discover/discover_session_key.h"
#include "viewmodels/discover/discover_view_model.h"

struct CommunitySummary;
struct FeedPost;

// Generation and untrimmed user id of the session store; changes only when one of the two does.
extern const Provider<DiscoverSessionKey> discoverSessionKeyProvider;
// Kept until invalidated; rebuilt (every tab empty again) when a repository or the session key changes.
extern const NotifierProvider<DiscoverViewModel> discoverViewModelProvider;
// One community, read afresh whenever the community repository changes or a caller invalidates it.
extern const AsyncProviderFamily<CommunitySummary, qint64> communityDetailProvider;
// The first page of a community's posts, newest first.
extern const AsyncProviderFamily<CursorPage<FeedPost>, qint64> communityPostsProvider;
