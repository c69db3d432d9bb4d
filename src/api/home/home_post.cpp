#include "api/home/home_post.h"

#include "api/feed/feed_post.h"
#include "api/home/home_assets.h"
#include "api/home/home_json.h"
#include "utils/json_read.h"
#include "utils/post_response_time.h"
#include "utils/text.h"

HomePost HomePost::fromServerJson(const Json &json, Instant now)
{
    const Json empty = Json::object();
    const Json *authorField = JsonRead::find(json, "author");
    const Json &author = authorField && authorField->is_object() ? *authorField : empty;
    const Json *viewerField = JsonRead::find(json, "viewer");
    const Json &viewer = viewerField && viewerField->is_object() ? *viewerField : empty;

    HomePost post;
    if (const std::optional<Instant> at = postResponseTime(json, "published_at"))
        post.publishedAt = Instant::fromMillis(at->toMillis()).toIsoUtc();
    post.id = HomeJson::integer(json, "id");
    post.creatorId = HomeJson::integer(json, "creator_id");
    post.creatorName = HomeJson::text(author, "display_name", QStringLiteral("已注销用户"));
    post.joinedLabel = HomeJson::publishedLabel(post.publishedAt, now);
    post.title = HomeJson::text(json, "title");
    post.content = HomeJson::text(json, "content_preview");
    post.avatarUrl = Text::trim(HomeJson::text(author, "avatar_url"));
    if (post.avatarUrl.isEmpty())
        post.avatarUrl = HomeAssets::avatar();
    post.coverUrl = Text::trim(HomeJson::text(json, "cover_url"));
    post.verified = true;
    post.isFollowing = HomeJson::flag(json, "is_following");
    post.authorId = HomeJson::integer(author, "id");
    post.postType = HomeJson::text(json, "post_type", QStringLiteral("creator"));
    post.likeCount = HomeJson::integer(json, "like_count");
    post.commentCount = HomeJson::integer(json, "comment_count");
    post.isLiked = HomeJson::flag(viewer, "is_liked");
    post.isBookmarked = HomeJson::flag(viewer, "is_bookmarked");
    return post;
}

FeedPost HomePost::interactionPost() const
{
    using JsonRead::toStd;
    Json json = Json::object();
    json["id"] = id;
    json["post_type"] = toStd(postType);
    json["creator_id"] = creatorId;
    json["author"] = Json { { "id", authorId }, { "display_name", toStd(creatorName) }, { "avatar_url", toStd(avatarUrl) } };
    json["title"] = toStd(title);
    json["content_preview"] = toStd(content);
    json["cover_url"] = toStd(coverUrl);
    json["published_at"] = JsonRead::textOrNull(publishedAt);
    json["like_count"] = likeCount;
    json["comment_count"] = commentCount;
    json["is_following"] = isFollowing;
    json["viewer"] = Json { { "is_liked", isLiked }, { "is_bookmarked", isBookmarked } };
    return FeedPost::fromJson(json);
}
