#pragma once

#include <QtGlobal>

class ApiRequest;
class CommentPresenter;
struct ApiReply;
struct ServerContext;

// The comments of a post: root comments newest first with their first replies, the replies of one root oldest
// first, the context of one addressed comment, writing a comment or a reply, and deleting one's own.
class CommentResource final {
public:
    CommentResource(ServerContext &context, CommentPresenter &presenter);

    void registerRoutes();

    static constexpr int kMaxLength = 1000;

private:
    ApiReply list(ApiRequest &request);
    ApiReply create(ApiRequest &request);
    ApiReply context(ApiRequest &request);
    ApiReply remove(ApiRequest &request);
    // The published post's id from the path; a 404 otherwise.
    [[nodiscard]] qint64 publishedPost(const ApiRequest &request) const;

    ServerContext &m_context;
    CommentPresenter &m_presenter;
};
