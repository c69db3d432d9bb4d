#pragma once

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

    ServerContext &m_context;
    PostPresenter &m_presenter;
};
