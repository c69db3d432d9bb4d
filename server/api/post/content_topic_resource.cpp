/*
 * Answers the list of content topics that PostModule creates and seeds, for guests and signed-in
 * users alike. It reads the whole table on each request, without paging, and returns a bare array.
 */
#include "api/post/content_topic_resource.h"

#include "core/server_context.h"
#include "http/api_router.h"
#include "store/database.h"

ContentTopicResource::ContentTopicResource(ServerContext &context)
    : m_context(context)
{
}

void ContentTopicResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/content_topics")), [this](ApiRequest &request) { return list(request); },
        {RouteAccess::OptionalUser});
}

ApiReply ContentTopicResource::list(ApiRequest &)
{
    Json topics = Json::array();
    // Topics with an equal sort_order fall back to their id, which keeps the order stable between
    // requests.
    for (const SqlRow &row : m_context.db.rows("SELECT id, name, sort_order FROM content_topics ORDER BY sort_order, id")) {
        Json topic = Json::object();
        topic["id"] = row.integer("id");
        topic["name"] = json::utf8(row.text("name"));
        topic["sort_order"] = row.integer("sort_order");
        topics.push_back(std::move(topic));
    }
    return ApiReply::ok(topics);
}
