#pragma once

#include "api/feed/bookmark_group_store.h"
#include "api/membership/membership_store.h"
#include "store/database.h"

#include <vector>

class ApiRequest;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// The signed-in user's bookmarks: the bookmarked posts newest bookmark first (all, ungrouped or one group), the
// bookmarks whose post is gone, one post's bookmark state, the bookmark groups' snapshot, the group commands and
// the read-back of their outcomes.
class BookmarkResource final {
public:
    BookmarkResource(ServerContext &context, PostPresenter &presenter);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);
    ApiReply unavailable(ApiRequest &request);
    ApiReply status(ApiRequest &request);
    ApiReply groups(ApiRequest &request);
    ApiReply command(ApiRequest &request);
    ApiReply operation(ApiRequest &request);
    // A page (limit + 1 rows) of the viewer's bookmarks whose post is live, or gone; newest bookmark first.
    [[nodiscard]] std::vector<SqlRow> bookmarks(const ApiRequest &request, bool live, int limit) const;

    ServerContext &m_context;
    PostPresenter &m_presenter;
    MembershipStore m_members;
    BookmarkGroupStore m_groups;
};
