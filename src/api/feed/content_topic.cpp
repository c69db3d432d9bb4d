#include "api/feed/content_topic.h"

#include "api/feed/feed_json.h"

ContentTopic ContentTopic::fromJson(const Json &json)
{
    const Json &object = FeedJson::objectView(json);
    ContentTopic topic;
    topic.id = FeedJson::integer(object, "id");
    topic.name = FeedJson::text(object, "name");
    return topic;
}
