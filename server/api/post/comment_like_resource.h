#pragma once

class ApiRequest;
struct ApiReply;
struct ServerContext;

// "/comments/:id/like": PUT likes a comment, DELETE takes the like back; repeating either changes nothing.
class CommentLikeResource final {
public:
    explicit CommentLikeResource(ServerContext &context);

    void registerRoutes();

private:
    ApiReply setLiked(ApiRequest &request, bool liked);

    ServerContext &m_context;
};
