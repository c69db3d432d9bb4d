/*
 * Turns one post of a server answer into a HomePost, and a HomePost back into the JSON shape that
 * FeedPost decodes. Decoding goes field by field with defaults, taking the author's data and the
 * viewer's flags from their nested objects. The way back writes the field names that decoding
 * reads, so a renamed or moved field has to change in both methods.
 */
#include "api/home/home_post.h"

#include "api/feed/feed_post.h"
#include "api/home/home_assets.h"
#include "utils/json_read.h"
#include "utils/post_response_time.h"
#include "utils/text.h"

#include <chrono>

HomePost HomePost::fromServerJson(const Json &json, Instant now)
{
    // Takes the place of an author or viewer that is absent or not an object, so the reads below
    // simply find no field. It has to be a named local, because both references may point to it
    // until the method returns.
    const Json empty = Json::object();
    const Json *authorField = JsonRead::find(json, "author");
    const Json &author = authorField && authorField->is_object() ? *authorField : empty;
    const Json *viewerField = JsonRead::find(json, "viewer");
    const Json &viewer = viewerField && viewerField->is_object() ? *viewerField : empty;

    HomePost post;
    // Going through whole milliseconds drops any finer fraction before the text is written.
    // Without a usable time, publishedAt stays none.
    if (const std::optional<Instant> at = postResponseTime(json, "published_at"))
        post.publishedAt = Instant::fromMillis(at->toMillis()).toIsoUtc();
    post.id = JsonRead::lenientParsedInt(json, "id");
    post.creatorId = JsonRead::lenientParsedInt(json, "creator_id");
    post.creatorName = JsonRead::lenientText(author, "display_name", QStringLiteral("已注销用户"));
    // Reads the publishedAt set above, so it must not move ahead of that assignment.
    post.joinedLabel = publishedLabel(post.publishedAt, now);
    post.title = JsonRead::lenientText(json, "title");
    post.content = JsonRead::lenientText(json, "content_preview");
    post.avatarUrl = Text::trim(JsonRead::lenientText(author, "avatar_url"));
    // Trimming comes first, so an address made only of blanks also gets the default picture.
    if (post.avatarUrl.isEmpty())
        post.avatarUrl = HomeAssets::avatar();
    post.coverUrl = Text::trim(JsonRead::lenientText(json, "cover_url"));
    // Set for every decoded post; no field of the answer is consulted.
    post.verified = true;
    post.isFollowing = JsonRead::lenientTrueOrOne(json, "is_following");
    post.authorId = JsonRead::lenientParsedInt(author, "id");
    post.postType = JsonRead::lenientText(json, "post_type", QStringLiteral("creator"));
    post.likeCount = JsonRead::lenientParsedInt(json, "like_count");
    post.commentCount = JsonRead::lenientParsedInt(json, "comment_count");
    post.isLiked = JsonRead::lenientTrueOrOne(viewer, "is_liked");
    post.isBookmarked = JsonRead::lenientTrueOrOne(viewer, "is_bookmarked");
    return post;
}

FeedPost HomePost::interactionPost() const
{
    using JsonRead::toStd;
    Json json = Json::object();
    json["id"] = id;
    json["post_type"] = toStd(postType);
    json["creator_id"] = creatorId;
    // The name and picture may be the defaults chosen while decoding; they are passed on like
    // values from the server.
    json["author"] = Json { { "id", authorId }, { "display_name", toStd(creatorName) }, { "avatar_url", toStd(avatarUrl) } };
    json["title"] = toStd(title);
    json["content_preview"] = toStd(content);
    json["cover_url"] = toStd(coverUrl);
    json["published_at"] = JsonRead::textOrNull(publishedAt);
    json["like_count"] = likeCount;
    json["comment_count"] = commentCount;
    json["is_following"] = isFollowing;
    // These two flags go under viewer while is_following stays at the top level, the same places
    // fromServerJson reads them from.
    json["viewer"] = Json { { "is_liked", isLiked }, { "is_bookmarked", isBookmarked } };
    return FeedPost::fromJson(json);
}

QString HomePost::publishedLabel(const std::optional<QString> &publishedAt, Instant now)
{
    const QString justNow = QStringLiteral("刚刚发布");
    if (!publishedAt)
        return justNow;
    const std::optional<Instant> at = Instant::parseIso(*publishedAt);
    if (!at)
        return justNow;
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *at).count();
    if (minutes < 1)
        return justNow;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    // 90 minutes fall in this branch and show as 1 hour, since the remainder is dropped.
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + QStringLiteral("小时前");
    return QString::number(minutes / (24 * 60)) + QStringLiteral("天前");
}
