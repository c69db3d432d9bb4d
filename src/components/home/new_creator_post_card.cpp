/*
 * Maps a home post to the content of a feed card, copying its fields and shortening title and body
 * through excerpt().
 */
#include "components/home/new_creator_post_card.h"

#include "api/home/home_post.h"

PostFeedCardContent NewCreatorPostCard::content(const HomePost &post, bool showFollowButton, const QString &displayName)
{
    PostFeedCardContent card;
    card.post = post.interactionPost();
    card.authorName = displayName;
    card.avatarUrl = post.avatarUrl;
    card.subtitle = post.joinedLabel;
    card.verified = post.verified;
    // Left unset otherwise, so the card content carries no follow state.
    if (showFollowButton)
        card.follow = PostFeedCardFollow { post.isFollowing, false };
    card.title = PostFeedCardContent::excerpt(post.title);
    card.body = PostFeedCardContent::excerpt(post.content);
    card.media.postId = post.id;
    // An empty cover address must not become an asset, so the list then stays as it was
    // constructed.
    if (!post.coverUrl.isEmpty())
        card.media.assets = { post.coverUrl };
    card.media.assetCount = std::nullopt;
    card.media.coverUrl = QString();
    card.media.adaptiveSingleImage = true;
    card.showShare = true;
    card.tappable = true;
    return card;
}
