#pragma once

class ApiRequest;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/post-media": the pictures of several posts in one read, each post either available with all its pictures or
// unavailable (deleted or unknown), so a screen of post cards asks once.
class PostMediaResource final {
public:
    PostMediaResource(ServerContext &context, PostPresenter &presenter);

    void registerRoutes();

private:
    ApiReply batch(ApiRequest &request);

    ServerContext &m_context;
    PostPresenter &m_presenter;
};
