/*
 * Builds the JSON records the friend routes send: a friend, a person who could be added, and a
 * friend request. Accounts and request rows come in from the caller; relationship, blocks and
 * pending requests are looked up through the graph, and a few further values straight from the
 * database. Nothing is written here. In particular, a request's expiry is worked out from its
 * creation time at each reading, so what a client sees can differ from the stored status.
 */
#include "api/friend/friend_presenter.h"

#include "api/friend/friend_graph.h"
#include "chat/chat_ids.h"
#include "core/name_sort_key.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// Taken from the graph's constant, which the decision route also checks against, so the expiry a
// client is shown is the one that is enforced.
constexpr qint64 kPresentedRequestLifetimeMs = FriendGraph::kRequestLifetimeMs;

// A creator shares the id of its user, so a matching row in creators is enough; a user without one
// gets JSON null.
Json friendCreatorIdOf(ServerContext &context, qint64 userId)
{
    return context.db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", userId) > 0 ? Json(userId) : Json(nullptr);
}

} // namespace

FriendPresenter::FriendPresenter(ServerContext &context, FriendGraph &graph)
    : m_context(context)
    , m_graph(graph)
{
}

Json FriendPresenter::friendSummary(const Account &account) const
{
    Json item = Json::object();
    item["friend_user_id"] = account.id;
    item["nickname"] = json::utf8(account.nickname);
    item["avatar_url"] = json::utf8(m_context.absoluteUrl(account.avatarPath));
    item["im_user_id"] = json::utf8(chatIds::imUserId(account.id));
    item["nickname_sort_key"] = json::utf8(nameSortKey::of(account.nickname));
    item["cobo_handle"] = json::utf8(account.coboId);
    item["public_user_code"] = json::utf8(account.coboId);
    item["creator_id"] = friendCreatorIdOf(m_context, account.id);
    return item;
}

Json FriendPresenter::candidate(qint64 viewerId, const Account &account, const QString &recommendationType,
    const QString &recommendationLabel) const
{
    const QString state = m_graph.relationship(viewerId, account.id);
    Json item = Json::object();
    item["id"] = account.id;
    item["nickname"] = json::utf8(account.nickname);
    item["cobo_handle"] = json::utf8(account.coboId);
    item["public_user_code"] = json::utf8(account.coboId);
    item["avatar_url"] = json::utf8(m_context.absoluteUrl(account.avatarPath));
    item["is_friend"] = state == QLatin1String("friend");
    // Asked in the viewer's direction only: a block set by the other person does not make this
    // true.
    item["is_blocked"] = m_graph.blocks(viewerId, account.id);
    item["relationship_state"] = json::utf8(state);
    // The state tells who asked, and so in which order the two ids go into the lookup. Zero stands
    // for no pending request and turns into the two nulls below, so both keys are present in
    // either case.
    qint64 pending = 0;
    if (state == QLatin1String("outgoing_pending"))
        pending = m_graph.pendingRequest(viewerId, account.id);
    else if (state == QLatin1String("incoming_pending"))
        pending = m_graph.pendingRequest(account.id, viewerId);
    if (pending > 0) {
        item["pending_request_id"] = pending;
        const qint64 created = m_context.db.scalar(0, "SELECT created_at FROM friend_requests WHERE id = ?", pending);
        item["pending_expires_at"] = json::utf8(times::iso(created + kPresentedRequestLifetimeMs));
    } else {
        item["pending_request_id"] = nullptr;
        item["pending_expires_at"] = nullptr;
    }
    item["recommendation_type"] = json::utf8(recommendationType);
    item["recommendation_label"] = json::utf8(recommendationLabel);
    return item;
}

Json FriendPresenter::request(qint64 viewerId, const SqlRow &row) const
{
    const qint64 requester = row.integer("requester_id");
    const qint64 receiver = row.integer("receiver_id");
    // The counterpart is whoever the viewer is not: for a request from 5 to 9, viewer 5 gets
    // account 9 and viewer 9 gets account 5. If that account is not found, a placeholder name and
    // an empty avatar are sent, so the request can still be listed.
    const std::optional<Account> counterpart = m_context.accounts.byId(viewerId == requester ? receiver : requester);
    Json item = Json::object();
    item["id"] = row.integer("id");
    item["requester_user_id"] = requester;
    item["receiver_user_id"] = receiver;
    item["counterpart_nickname"] = counterpart ? json::utf8(counterpart->nickname) : std::string("CoBo 用户");
    item["counterpart_avatar_url"] = counterpart ? json::utf8(m_context.absoluteUrl(counterpart->avatarPath)) : std::string();
    item["request_message"] = json::utf8(row.text("message"));
    QString status = row.text("status");
    const qint64 created = row.integer("created_at");
    // Only a pending request can expire; an accepted or rejected one keeps its status at any age.
    // At exactly created + lifetime it already counts as expired, the same boundary that decide
    // uses.
    if (status == QLatin1String("pending") && created + kPresentedRequestLifetimeMs <= times::nowMs())
        status = QStringLiteral("expired");
    item["status"] = json::utf8(status);
    item["created_at"] = json::utf8(times::iso(created));
    item["expires_at"] = json::utf8(times::iso(created + kPresentedRequestLifetimeMs));
    return item;
}
