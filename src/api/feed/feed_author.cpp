#include "api/feed/feed_author.h"

#include "api/feed/feed_json.h"
#include "utils/json_read.h"

FeedAuthor FeedAuthor::fromJson(const Json &json)
{
    const Json &object = FeedJson::objectView(json);
    FeedAuthor author;
    author.id = FeedJson::integer(object, "id");
    if (const Json *name = FeedJson::firstPresent(object, { "display_name", "nickname" }))
        author.displayName = JsonRead::textForm(*name);
    else
        author.displayName = QStringLiteral("已注销用户");
    author.avatarUrl = FeedJson::imageUrl(object, "avatar_url");
    author.isDeletedUser = FeedJson::flag(object, "is_deleted_user");
    return author;
}
