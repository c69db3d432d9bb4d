/*
 * Serves the life of a friend request: listing, sending, deciding and withdrawing. A row in
 * friend_requests starts as pending and leaves that state once, to accepted, rejected or canceled;
 * expiry is not stored but computed from created_at. The writing routes run their checks before
 * they change anything, and the replies for a single request go through requestAnswer, which reads
 * the row back. Sending and accepting also append to the other user's social event stream, inside
 * the same transaction as the change.
 */
#include "api/friend/friend_request_resource.h"

#include "api/friend/social_event_module.h"

#include "api/common/page_cursor.h"
#include "api/friend/friend_graph.h"
#include "api/friend/friend_presenter.h"
#include "chat/chat_hub.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/notification_inbox.h"

namespace {

constexpr int kFriendMessageMax = 240;

// One answer for both a request that does not exist and one that belongs to others, so a caller
// cannot learn from it which ids are taken.
ApiError unknownFriendRequest()
{
    return ApiError::notFound(QStringLiteral("好友请求不存在"));
}

// The greeting the accepting user's side sends, so the two find their chat at the top of the list.
const QString kFriendAcceptedGreeting = QStringLiteral("我通过了你的好友请求，现在我们可以开始聊天了");

} // namespace

FriendRequestResource::FriendRequestResource(ServerContext &context, FriendGraph &graph, FriendPresenter &presenter)
    : m_context(context)
    , m_graph(graph)
    , m_presenter(presenter)
{
}

void FriendRequestResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/friend_requests")), [this](ApiRequest &request) { return list(request); });
    router.add("POST", v1(QStringLiteral("/friend_requests")), [this](ApiRequest &request) { return create(request); },
        {RouteAccess::User, true});
    router.add("POST", v1(QStringLiteral("/friend_requests/:request_id/decisions")),
        [this](ApiRequest &request) { return decide(request); }, {RouteAccess::User, true});
    router.add("DELETE", v1(QStringLiteral("/friend_requests/:request_id")),
        [this](ApiRequest &request) { return cancel(request); }, {RouteAccess::User, true});
}

ApiReply FriendRequestResource::list(ApiRequest &request)
{
    const QString direction = request.query(QStringLiteral("direction")).value_or(QStringLiteral("incoming")).trimmed();
    const bool incoming = direction == QLatin1String("incoming");
    if (!incoming && direction != QLatin1String("outgoing"))
        throw ApiError::badRequest(QStringLiteral("direction 必须为 incoming 或 outgoing"));
    const pageCursor::After after = pageCursor::after(request.cursor());
    const int limit = request.limit(50, 100);
    // Pages run from newest to oldest. The first placeholder after the user id switches the cursor
    // condition off when no cursor was given. With a cursor at time 1000 and id 7, the page
    // continues with rows older than 1000 and with rows at 1000 whose id is below 7, so requests
    // created in the same millisecond are neither repeated nor lost.
    const char *sql = incoming
        ? "SELECT id, created_at, requester_id, receiver_id, message, status FROM friend_requests WHERE receiver_id = ?"
          " AND (? = 0 OR created_at < ? OR (created_at = ? AND id < ?)) ORDER BY created_at DESC, id DESC LIMIT ?"
        : "SELECT id, created_at, requester_id, receiver_id, message, status FROM friend_requests WHERE requester_id = ?"
          " AND (? = 0 OR created_at < ? OR (created_at = ? AND id < ?)) ORDER BY created_at DESC, id DESC LIMIT ?";
    // One row more than the limit is read, which shows whether another page follows; the loop
    // below presents only as many rows as the page has ids.
    const std::vector<SqlRow> rows
        = m_context.db.rows(sql, request.userId(), after.given, after.at, after.at, after.id, qint64(limit) + 1);
    const IdPage page = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    for (qsizetype i = 0; i < page.ids.size(); ++i)
        items.push_back(m_presenter.request(request.userId(), rows.at(size_t(i))));
    Json data = pageCursor::pageOf(std::move(items), page);
    // Counts the waiting requests over all pages, not just this one. Expired rows are still stored
    // as pending, so the time condition leaves them out, with the same boundary as the presenter's
    // "expired".
    if (incoming)
        data["pending_count"] = m_context.db.scalar(0,
            "SELECT COUNT(*) FROM friend_requests WHERE receiver_id = ? AND status = 'pending' AND created_at > ?",
            request.userId(), times::nowMs() - FriendGraph::kRequestLifetimeMs);
    return ApiReply::ok(data);
}

ApiReply FriendRequestResource::create(ApiRequest &request)
{
    const qint64 sender = request.userId();
    const qint64 receiver = request.requireInteger("user_id", QStringLiteral("请选择要添加的用户"));
    const QString message = request.optionalText("request_message").value_or(QString()).trimmed();
    // The text is already trimmed, so surrounding blanks do not count. QString::size counts UTF-16
    // units: an emoji outside the basic plane uses up two of the 240.
    if (message.size() > kFriendMessageMax)
        throw ApiError::badRequest(QStringLiteral("附言最多 240 字"));
    if (receiver == sender)
        throw ApiError::unprocessable(42201, QStringLiteral("不能添加自己为好友"));
    const std::optional<Account> target = m_context.accounts.byId(receiver);
    if (receiver <= 0 || !target)
        throw ApiError::notFound(QStringLiteral("用户不存在"));
    // A block in either direction gives the same refusal, which does not say who blocked whom.
    if (m_graph.eitherBlocks(sender, receiver))
        throw ApiError(403, 40302, QStringLiteral("无法添加对方为好友"));
    if (m_graph.areFriends(sender, receiver))
        throw ApiError::conflict(40910, QStringLiteral("你们已经是好友了"));
    // If the other side has already asked, the sender is pointed to that request instead of
    // creating a second one that crosses it.
    if (m_graph.pendingRequest(receiver, sender) > 0)
        throw ApiError::conflict(40912, QStringLiteral("对方已向你发送好友请求，请在新的朋友中处理"));
    // Asking again while a request waits answers that request: the user sees it as sent either way.
    if (const qint64 pending = m_graph.pendingRequest(sender, receiver); pending > 0)
        return requestAnswer(sender, pending);

    const qint64 now = times::nowMs();
    qint64 id = 0;
    // The request, its notification and its stream event share one transaction, so they belong
    // together as one change. The id is assigned inside the lambda and used for the reply
    // afterwards.
    m_context.db.transaction([&] {
        m_context.db.run("INSERT INTO friend_requests (requester_id, receiver_id, message, status, created_at)"
                         " VALUES (?, ?, ?, 'pending', ?)",
            sender, receiver, message, now);
        // Must be read directly after the insert: record below inserts a row of its own, after
        // which the last id would be that of the event.
        id = m_context.db.lastInsertId();
        // The inbox is optional. Without it the request is still stored and the stream event
        // further down is still recorded.
        if (m_context.notifications) {
            const std::optional<Account> from = m_context.accounts.byId(sender);
            NotificationDelivery delivery;
            delivery.userId = receiver;
            delivery.type = QStringLiteral("interaction");
            delivery.eventType = QStringLiteral("friend.request.created");
            delivery.title = QStringLiteral("新的好友请求");
            delivery.actorId = sender;
            delivery.actorName = from ? from->nickname : QString();
            // The two-argument form of arg fills both places in one pass, so a "%2" inside a
            // nickname is not itself replaced by the message.
            delivery.summary = message.isEmpty() ? QStringLiteral("%1 请求添加你为好友").arg(delivery.actorName)
                                                 : QStringLiteral("%1：%2").arg(delivery.actorName, message);
            delivery.targetType = QStringLiteral("friend_request");
            delivery.targetId = id;
            delivery.createdAt = now;
            m_context.notifications->deliver(delivery);
        }
        SocialEventModule::record(m_context.db, receiver, QStringLiteral("friend.request"), QStringLiteral("friend_requests"));
    });
    return requestAnswer(sender, id);
}

ApiReply FriendRequestResource::decide(ApiRequest &request)
{
    const qint64 id = request.idParam(QStringLiteral("request_id"));
    const QString decision = request.requireText("decision", QStringLiteral("请选择同意或拒绝"));
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw ApiError::badRequest(QStringLiteral("decision 必须为 accept 或 reject"));
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT requester_id, receiver_id, status, created_at FROM friend_requests WHERE id = ?", id);
    // Only the receiver decides; to anybody else the request does not exist.
    if (!row || row->integer("receiver_id") != request.userId())
        throw unknownFriendRequest();
    const qint64 requester = row->integer("requester_id");
    const qint64 now = times::nowMs();
    // Status is checked before age, so an old request that was already accepted is reported as
    // handled, not as expired.
    if (row->text("status") != QLatin1String("pending"))
        throw ApiError::conflict(40913, QStringLiteral("该好友请求已处理"));
    // An expired request keeps the status "pending" in its row; this comparison alone stops it
    // from being accepted or rejected late.
    if (row->integer("created_at") + FriendGraph::kRequestLifetimeMs <= now)
        throw ApiError::conflict(40914, QStringLiteral("该好友请求已过期"));
    const bool accept = decision == QLatin1String("accept");
    // Status, friendship and event change in one transaction, so that an accepted request does not
    // stand without its friendship.
    m_context.db.transaction([&] {
        m_context.db.run("UPDATE friend_requests SET status = ?, decided_at = ? WHERE id = ?",
            accept ? QStringLiteral("accepted") : QStringLiteral("rejected"), now, id);
        if (accept) {
            m_graph.befriend(requester, request.userId(), now);
            // A request the other way is settled by the friendship as well.
            m_context.db.run("UPDATE friend_requests SET status = 'accepted', decided_at = ? WHERE status = 'pending'"
                             " AND requester_id = ? AND receiver_id = ?",
                now, request.userId(), requester);
            // The requester hears of an acceptance only; a rejection writes no event, and the
            // requester sees it in the outgoing list.
            SocialEventModule::record(m_context.db, requester, QStringLiteral("friend.accepted"),
                QStringLiteral("friend_requests_outgoing"));
        }
    });
    // Sent after the transaction, when the two are already friends in the database. Chat is
    // optional, and without it the acceptance stands with no greeting.
    if (accept && m_context.chat)
        m_context.chat->sendC2cText(request.userId(), requester, kFriendAcceptedGreeting);
    return requestAnswer(request.userId(), id);
}

// Only the requester can withdraw, and only while the stored status is pending. Age is not checked
// here, so a request past its lifetime can still be withdrawn and then shows as canceled.
ApiReply FriendRequestResource::cancel(ApiRequest &request)
{
    const qint64 id = request.idParam(QStringLiteral("request_id"));
    const std::optional<SqlRow> row = m_context.db.row("SELECT requester_id, status FROM friend_requests WHERE id = ?", id);
    if (!row || row->integer("requester_id") != request.userId())
        throw unknownFriendRequest();
    if (row->text("status") != QLatin1String("pending"))
        throw ApiError::conflict(40913, QStringLiteral("该好友请求已处理"));
    m_context.db.run("UPDATE friend_requests SET status = 'canceled', decided_at = ? WHERE id = ?", times::nowMs(), id);
    return requestAnswer(request.userId(), id);
}

// Reads the row again instead of building the reply from local values, so the client gets the
// status as stored, with expiry applied by the presenter.
ApiReply FriendRequestResource::requestAnswer(qint64 viewerId, qint64 requestId) const
{
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT id, created_at, requester_id, receiver_id, message, status FROM friend_requests WHERE id = ?", requestId);
    if (!row)
        throw unknownFriendRequest();
    return ApiReply::ok(m_presenter.request(viewerId, *row));
}
