#pragma once

class ApiRequest;
struct ApiReply;
struct ServerContext;

// "/content_topics": the topics a post can carry, in their display order.
class ContentTopicResource final {
public:
    explicit ContentTopicResource(ServerContext &context);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);

    ServerContext &m_context;
};
