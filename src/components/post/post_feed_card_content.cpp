/*
 * Builds the usual card of a feed post, with its title and body cut to the card's limit.
 */
#include "components/post/post_feed_card_content.h"

#include "components/post/post_text_excerpt.h"
#include "utils/text.h"

#include <algorithm>
#include <limits>

QString PostFeedCardContent::excerpt(const QString &text)
{
    return PostTextExcerpt::excerpt(text, kTextExcerptLimit);
}

PostFeedCardContent PostFeedCardContent::fromPost(const FeedPost &post, const QString &subtitle)
{
    PostFeedCardContent card;
    card.post = post;
    card.authorName = post.author.displayName;
    card.avatarUrl = post.author.avatarUrl;
    card.subtitle = subtitle;
    card.title = excerpt(post.title);
    // Blank content, not only empty content, gives way to the preview.
    card.body = excerpt(Text::isBlank(post.content) ? post.contentPreview : post.content);
    if (post.community)
        card.footer = post.community->name;
    card.media.postId = post.id;
    card.media.assets = post.assets;
    // Clamped before narrowing: -1 becomes 0 and 3000000000 becomes 2147483647, the largest 32-bit
    // int.
    card.media.assetCount = int(std::clamp<qint64>(post.assetCount, 0, std::numeric_limits<int>::max()));
    card.media.coverUrl = post.coverUrl;
    return card;
}
