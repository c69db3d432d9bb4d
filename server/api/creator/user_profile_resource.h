#pragma once

class ApiRequest;
class CreatorPresenter;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/users/:id/profile" and "/users/:id/posts": another user's public profile (with the viewer's relationship and
// whether a direct chat may start) and the user's public posts.
class UserProfileResource final {
public:
    UserProfileResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts);

    void registerRoutes();

private:
    ApiReply profile(ApiRequest &request);
    ApiReply posts(ApiRequest &request);

    ServerContext &m_context;
    CreatorPresenter &m_creators;
    PostPresenter &m_posts;
};
