#include "api/feed/feed_post.h"

#include "api/feed/feed_json.h"
#include "utils/post_response_time.h"

namespace {

QStringList feedPostAssets(const Json &object)
{
    QStringList assets;
    const Json *value = FeedJson::present(object, "assets");
    if (!value || !value->is_array())
        return assets;
    for (const Json &element : *value) {
        const QString url
            = FeedJson::firstImageUrl(FeedJson::objectView(element), { "display_url", "url", "asset_url" });
        if (!url.isEmpty())
            assets.append(url);
    }
    return assets;
}

QList<ContentTopic> feedPostTopics(const Json &object)
{
    QList<ContentTopic> topics;
    const Json *value = FeedJson::present(object, "topics");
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
    const Json &object = FeedJson::objectView(json);
    FeedPost post;
    post.id = FeedJson::integer(object, "id");
    post.postType = FeedJson::text(object, "post_type", QStringLiteral("personal"));
    post.author = FeedAuthor::fromJson(FeedJson::objectField(object, "author"));
    post.title = FeedJson::text(object, "title");
    post.contentPreview = FeedJson::text(object, "content_preview");
    post.content = FeedJson::text(object, "content");
    post.coverUrl = FeedJson::firstImageUrl(object, { "cover_display_url", "cover_url" });
    post.assets = feedPostAssets(object);
    post.assetCount = FeedJson::integer(object, "asset_count");
    post.topics = feedPostTopics(object);
    if (const Json *community = FeedJson::present(object, "community"))
        post.community = FeedCommunity::fromJson(*community);
    post.creatorId = FeedJson::optionalInteger(object, "creator_id");
    post.locationText = FeedJson::optionalText(object, "location_text");
    post.showLocation = FeedJson::flag(object, "show_location");
    post.publishedAt = postResponseTime(object, "published_at");
    post.viewCount = FeedJson::integer(object, "view_count");
    post.likeCount = FeedJson::integer(object, "like_count");
    post.commentCount = FeedJson::integer(object, "comment_count");
    const Json &viewer = FeedJson::objectField(object, "viewer");
    post.isLiked = FeedJson::flag(viewer, "is_liked");
    post.isBookmarked = FeedJson::flag(viewer, "is_bookmarked");
    post.isFollowing = FeedJson::flag(object, "is_following");
    return post;
}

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
