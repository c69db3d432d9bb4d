#pragma once

class ApiRequest;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// The post feeds: discovery (everything, newest first), following (the creators the user follows) and the
// signed-in user's own posts, optionally of one post type.
class FeedResource final {
public:
    FeedResource(ServerContext &context, PostPresenter &presenter);

    void registerRoutes();

private:
    ApiReply discovery(ApiRequest &request);
    ApiReply following(ApiRequest &request);
    ApiReply mine(ApiRequest &request);

    ServerContext &m_context;
    PostPresenter &m_presenter;
};
