#pragma once

#include <QtGlobal>

class ApiRequest;
struct ApiReply;
struct ServerContext;

// What a viewer does to a post: like and unlike, bookmark and remove the bookmark, and the view event of an
// opened post. Each write is idempotent by nature: liking a liked post changes nothing and says so.
class PostReactionResource final {
public:
    explicit PostReactionResource(ServerContext &context);

    void registerRoutes();

private:
    ApiReply setLiked(ApiRequest &request, bool liked);
    ApiReply setBookmarked(ApiRequest &request, bool bookmarked);
    ApiReply recordView(ApiRequest &request);
    // The published post's id from the path; a 404 otherwise.
    qint64 publishedPost(const ApiRequest &request) const;

    ServerContext &m_context;
};
