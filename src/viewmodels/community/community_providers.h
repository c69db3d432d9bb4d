#pragma once

#include "models/common/cursor_page.h"
#include "providers/async_provider.h"

struct CommunitySummary;
struct FeedPost;

// One community, read afresh whenever the community repository changes or a caller invalidates it.
extern const AsyncProviderFamily<CommunitySummary, qint64> communityDetailProvider;
// The first page of a community's posts, newest first.
extern const AsyncProviderFamily<CursorPage<FeedPost>, qint64> communityPostsProvider;
