/*
 * Finds the overlay entry by post id and copies the post with its four interaction fields, leaving
 * the caller's copy untouched.
 */
#include "stores/post/post_interaction_state.h"

FeedPost PostInteractionState::resolve(const FeedPost &post) const
{
    const auto entry = posts.constFind(post.id);
    if (entry == posts.constEnd())
        return post;
    return post.copyWith({ .likeCount = entry->likeCount,
        .commentCount = entry->commentCount,
        .isLiked = entry->isLiked,
        .isBookmarked = entry->isBookmarked });
}
