/*
 * Decodes a post from JSON into a FeedPost value and makes changed copies of such values. fromJson
 * reads plain fields through the JsonRead helpers, hands nested records to their own decoders, and
 * leaves the two lists to the local functions above it, which drop entries that are of no use.
 * copyWith then serves later count and state changes without touching the original.
 */
#include "api/feed/feed_post.h"

#include "utils/json_read.h"
#include "utils/post_response_time.h"

namespace {

// Each element gives at most one address, with "display_url" listed ahead of "url" and
// "asset_url". Elements without one are dropped, so positions here need not match the server's
// array, and assetCount, read from its own key, need not equal the list's size.
QStringList feedPostAssets(const Json &object)
{
    QStringList assets;
    const Json *value = JsonRead::findPresent(object, "assets");
    if (!value || !value->is_array())
        return assets;
    for (const Json &element : *value) {
        const QString url
            = JsonRead::firstTrimmedString(JsonRead::lenientObject(element), { "display_url", "url", "asset_url" });
        if (!url.isEmpty())
            assets.append(url);
    }
    return assets;
}

// Order and duplicates are kept. Non-objects are skipped before decoding and unusable topics after
// it: a text, an unusable topic and a good one give a list of one.
QList<ContentTopic> feedPostTopics(const Json &object)
{
    QList<ContentTopic> topics;
    const Json *value = JsonRead::findPresent(object, "topics");
    if (!value || !value->is_array())
        return topics;
    for (const Json &element : *value) {
        if (!element.is_object())
            continue;
        ContentTopic topic = ContentTopic::fromJson(element);
        if (topic.isUsable())
            topics.append(std::move(topic));
    }
    return topics;
}

} // namespace

FeedPost FeedPost::fromJson(const Json &json)
{
    const Json &object = JsonRead::lenientObject(json);
    FeedPost post;
    post.id = JsonRead::lenientParsedInt(object, "id");
    post.postType = JsonRead::lenientString(object, "post_type", QStringLiteral("personal"));
    post.author = FeedAuthor::fromJson(JsonRead::lenientObject(object, "author"));
    post.title = JsonRead::lenientString(object, "title");
    post.contentPreview = JsonRead::lenientString(object, "content_preview");
    post.content = JsonRead::lenientString(object, "content");
    post.coverUrl = JsonRead::firstTrimmedString(object, { "cover_display_url", "cover_url" });
    post.assets = feedPostAssets(object);
    post.assetCount = JsonRead::lenientParsedInt(object, "asset_count");
    post.topics = feedPostTopics(object);
    // Stays none when the key is not found; otherwise the decoder gets the value whatever its JSON
    // type.
    if (const Json *community = JsonRead::findPresent(object, "community"))
        post.community = FeedCommunity::fromJson(*community);
    post.creatorId = JsonRead::toParsedInt(object, "creator_id");
    post.locationText = JsonRead::nonEmptyText(object, "location_text");
    post.showLocation = JsonRead::lenientTrueOrOneText(object, "show_location");
    post.publishedAt = postResponseTime(object, "published_at");
    post.viewCount = JsonRead::lenientParsedInt(object, "view_count");
    post.likeCount = JsonRead::lenientParsedInt(object, "like_count");
    post.commentCount = JsonRead::lenientParsedInt(object, "comment_count");
    const Json &viewer = JsonRead::lenientObject(object, "viewer");
    post.isLiked = JsonRead::lenientTrueOrOneText(viewer, "is_liked");
    post.isBookmarked = JsonRead::lenientTrueOrOneText(viewer, "is_bookmarked");
    post.isFollowing = JsonRead::lenientTrueOrOneText(object, "is_following");
    return post;
}

// Tests whether a change is present, not its value, so a likeCount of 0 or an isLiked of false is
// written. Values are taken as they are; any lower limit is up to the caller.
FeedPost FeedPost::copyWith(const Changes &changes) const
{
    FeedPost post = *this;
    if (changes.likeCount)
        post.likeCount = *changes.likeCount;
    if (changes.commentCount)
        post.commentCount = *changes.commentCount;
    if (changes.isLiked)
        post.isLiked = *changes.isLiked;
    if (changes.isBookmarked)
        post.isBookmarked = *changes.isBookmarked;
    if (changes.isFollowing)
        post.isFollowing = *changes.isFollowing;
    return post;
}
