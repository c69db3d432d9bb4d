#pragma once

class ApiRequest;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/communities/:id/posts": a community's posts, newest first ("latest"), by heat ("hot") or its featured ones.
class CommunityPostResource final {
public:
    CommunityPostResource(ServerContext &context, PostPresenter &presenter);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);

    ServerContext &m_context;
    PostPresenter &m_presenter;
};
