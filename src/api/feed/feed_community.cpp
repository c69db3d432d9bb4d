#include "api/feed/feed_community.h"

#include "api/feed/feed_json.h"

FeedCommunity FeedCommunity::fromJson(const Json &json)
{
    const Json &object = FeedJson::objectView(json);
    FeedCommunity community;
    community.id = FeedJson::integer(object, "id");
    community.name = FeedJson::text(object, "name", QStringLiteral("社区"));
    return community;
}
