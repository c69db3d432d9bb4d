#pragma once

#include "api/feed/comment_item.h"
#include "models/common/cursor_page.h"
#include "api/feed/feed_post.h"
#include "providers/async_provider.h"

// One post for its detail screen, read through the interaction coordinator so the app-wide like, bookmark and
// comment overlay takes the fresh values (unless a like is in flight or a newer value was published meanwhile).
// Rebuilt for every session identity; fails with the repository's ApiException (status 404 for a post that is gone).
extern const AsyncProviderFamily<FeedPost, qint64> postDetailProvider;
// The first page of a post's root comments.
extern const AsyncProviderFamily<CursorPage<CommentItem>, qint64> postCommentsProvider;
