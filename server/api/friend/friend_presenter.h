#pragma once

#include "core/json.h"

class FriendGraph;
class SqlRow;
struct Account;
struct ServerContext;

// The friend family's records: a friend of the list, a person to add, a friend request seen from one side.
class FriendPresenter final {
public:
    FriendPresenter(ServerContext &context, FriendGraph &graph);

    // {"friend_user_id","nickname","avatar_url","im_user_id","nickname_sort_key","cobo_handle","public_user_code",
    //  "creator_id"}.
    [[nodiscard]] Json friendSummary(const Account &account) const;
    // A person as the viewer finds them, with the relationship and the pending request between them.
    [[nodiscard]] Json candidate(qint64 viewerId, const Account &account, const QString &recommendationType = {},
        const QString &recommendationLabel = {}) const;
    // A row of friend_requests (id, requester_id, receiver_id, message, status, created_at) seen by viewerId.
    [[nodiscard]] Json request(qint64 viewerId, const SqlRow &row) const;

private:
    ServerContext &m_context;
    FriendGraph &m_graph;
};
