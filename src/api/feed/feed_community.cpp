/*
 * Decodes a community leniently; the fallback name repeats the member's default, so change both
 * together.
 */
#include "api/feed/feed_community.h"

#include "utils/json_read.h"

FeedCommunity FeedCommunity::fromJson(const Json &json)
{
    const Json &object = JsonRead::lenientObject(json);
    FeedCommunity community;
    community.id = JsonRead::lenientParsedInt(object, "id");
    community.name = JsonRead::lenientString(object, "name", QStringLiteral("社区"));
    return community;
}
