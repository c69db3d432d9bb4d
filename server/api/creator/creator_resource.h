#pragma once

class ApiRequest;
class CreatorPresenter;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/creators": the ranked and filtered creator list (the hall of fame, featured and new creators), one creator's
// page and the creator's posts.
class CreatorResource final {
public:
    CreatorResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);
    ApiReply detail(ApiRequest &request);
    ApiReply posts(ApiRequest &request);

    ServerContext &m_context;
    CreatorPresenter &m_creators;
    PostPresenter &m_posts;
};
