/*
 * Reads a topic without judging it; whether its id and name will do is left to isUsable.
 */
#include "api/feed/content_topic.h"

#include "utils/json_read.h"

ContentTopic ContentTopic::fromJson(const Json &json)
{
    const Json &object = JsonRead::lenientObject(json);
    ContentTopic topic;
    topic.id = JsonRead::lenientParsedInt(object, "id");
    topic.name = JsonRead::lenientString(object, "name");
    return topic;
}
