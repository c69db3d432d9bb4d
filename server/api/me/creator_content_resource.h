#pragma once

struct ServerContext;

// What a creator, or a manager acting for one ("creator_id"), may moderate in the creator's own communities: the
// communities (GET v1 "/me/community-comment-management/communities"), and the posts (GET v2
// "/me/community-post-management") and comments (GET v2 "/me/community-comment-management") left in them, each
// newest first, "status" "all" or "processed" (no longer shown), optionally of one "community_id". An account that
// is no active creator, or no active manager of the creator asked for, is refused with 403.
class CreatorContentResource final {
public:
    static void registerRoutes(ServerContext &context);
};
