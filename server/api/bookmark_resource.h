#pragma once

#include "store/database.h"

#include <vector>

class ApiRequest;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// The signed-in user's bookmarks: the bookmarked posts newest bookmark first (all, ungrouped or one group), the
// bookmarks whose post is gone, one post's bookmark state, and the bookmark groups' snapshot.
class BookmarkResource final {
public:
    BookmarkResource(ServerContext &context, PostPresenter &presenter);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);
    ApiReply unavailable(ApiRequest &request);
    ApiReply status(ApiRequest &request);
    ApiReply groups(ApiRequest &request);
    // A page (limit + 1 rows) of the viewer's bookmarks whose post is live, or gone; newest bookmark first.
    [[nodiscard]] std::vector<SqlRow> bookmarks(const ApiRequest &request, bool live, int limit) const;

    ServerContext &m_context;
    PostPresenter &m_presenter;
};
