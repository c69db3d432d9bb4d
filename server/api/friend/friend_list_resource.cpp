/*
 * Serves the signed-in user's friend list, people search, recommendations and block list over
 * HTTP. Handlers check the input, leave single relationship questions and changes to FriendGraph,
 * and run their own SQL where a whole list is needed. Accounts are loaded by id, and
 * FriendPresenter shapes friends and candidates for the reply. The lists page in two ways: friends
 * and recommendations continue from a row offset, blocked users from the time and id of the last
 * row. Failures leave a handler as a thrown ApiError, so code after a check can rely on it.
 */
#include "api/friend/friend_list_resource.h"

#include "api/common/page_cursor.h"
#include "api/friend/friend_graph.h"
#include "api/friend/friend_presenter.h"
#include "api/search/search_keyword.h"
#include "chat/chat_ids.h"
#include "core/name_sort_key.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// Compared with QString::size(), so it counts UTF-16 units, not bytes. The friend list and the
// people search share it.
constexpr int kFriendKeywordMax = 64;

ApiError unknownFriendUser()
{
    return ApiError::notFound(QStringLiteral("用户不存在"));
}

// The keyword of a people search, as the add-friend page normalises it: trimmed, "+86" dropped from a phone.
QString normalisedPeopleKeyword(const QString &text)
{
    QString keyword = text.trimmed();
    // Fourteen characters are "+86" plus an eleven-character number, which is what remains after
    // mid(3). At any other length the prefix stays, so a nickname that happens to begin with "+86"
    // can still be searched for.
    if (keyword.startsWith(QLatin1String("+86")) && keyword.size() == 14)
        keyword = keyword.mid(3);
    return keyword;
}

QByteArray friendListEtag(const Json &data)
{
    // Twenty hex digits are the first 10 bytes of the SHA-1. The hash covers the serialised page,
    // so a change to any field in it gives a new tag. The quotes are part of the tag's HTTP syntax
    // and must be there for the comparison in friends.
    const QByteArray digest = QCryptographicHash::hash(json::bytes(data), QCryptographicHash::Sha1).toHex().left(20);
    return '"' + digest + '"';
}

} // namespace

FriendListResource::FriendListResource(ServerContext &context, FriendGraph &graph, FriendPresenter &presenter)
    : m_context(context)
    , m_graph(graph)
    , m_presenter(presenter)
{
}

void FriendListResource::registerRoutes()
{
    // The handlers capture this, so the resource has to outlive the router's use of them.
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/friends")), [this](ApiRequest &request) { return friends(request); });
    router.add("DELETE", v1(QStringLiteral("/friends/:friend_user_id")),
        [this](ApiRequest &request) { return removeFriend(request); }, {RouteAccess::User, true});
    router.add("GET", v1(QStringLiteral("/friend_candidates")), [this](ApiRequest &request) { return candidates(request); });
    router.add("GET", v1(QStringLiteral("/friend_recommendations")),
        [this](ApiRequest &request) { return recommendations(request); });
    router.add("PUT", v1(QStringLiteral("/users/:user_id/block")), [this](ApiRequest &request) { return block(request); },
        {RouteAccess::User, true});
    router.add("DELETE", v1(QStringLiteral("/users/:user_id/block")),
        [this](ApiRequest &request) { return unblock(request); }, {RouteAccess::User, true});
    router.add("GET", v1(QStringLiteral("/me/blocked_users")), [this](ApiRequest &request) { return blockedUsers(request); });
    router.add("GET", v1(QStringLiteral("/me/c2c_send_authorizations/:im_user_id")),
        [this](ApiRequest &request) { return sendAuthorization(request); });
}

// Loads all matching friends, sorts them in memory and then cuts out one page, because the sort
// key is computed in C++ and SQL can't order by it.
ApiReply FriendListResource::friends(ApiRequest &request)
{
    const QString keyword = request.query(QStringLiteral("keyword")).value_or(QString()).trimmed();
    if (keyword.size() > kFriendKeywordMax)
        throw ApiError::badRequest(QStringLiteral("关键词过长"));
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    // The cursor holds one number, the count of friends already delivered. A negative one is
    // raised to 0, since it is used as an index below.
    const qint64 offset = after.isEmpty() ? 0 : std::max<qint64>(0, after.first());
    const int limit = request.limit(50, 100);
    // In the order of the nicknames' sort keys, the order the list is shown in.
    struct Listed {
        QString key;
        Account account;
    };
    std::vector<Listed> listed;
    // In the braces the sort key is listed before the moved account; braced initialisers are
    // evaluated left to right, so the nickname is read before the move empties it. A row whose
    // account can't be loaded is left out before paging and so doesn't count towards the offset.
    for (const SqlRow &row : m_context.db.rows(
             "SELECT f.friend_id FROM friendships f JOIN users u ON u.id = f.friend_id WHERE f.user_id = ?"
             " AND (? = '' OR u.nickname LIKE ? ESCAPE '\\' OR u.cobo_id LIKE ? ESCAPE '\\')",
             request.userId(), keyword, searchKeyword::containing(keyword), searchKeyword::containing(keyword)))
        if (std::optional<Account> account = m_context.accounts.byId(row.integer(0)))
            listed.push_back({nameSortKey::of(account->nickname), std::move(*account)});
    // The id breaks ties between equal keys. Without it friends with the same key could change
    // places between two requests, and an offset cursor would repeat one and miss another.
    std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        return a.key != b.key ? a.key < b.key : a.account.id < b.account.id;
    });
    IdPage page;
    Json items = Json::array();
    // An offset past the end, for instance after friends were removed, skips the loop and gives an
    // empty last page.
    for (qsizetype i = offset; i < qsizetype(listed.size()) && items.size() < size_t(limit); ++i)
        items.push_back(m_presenter.friendSummary(listed.at(i).account));
    // With 120 friends and a limit of 50, the third page starts at 100 and holds 20 items; 100 +
    // 20 is not below 120, so no cursor is sent.
    page.hasMore = offset + qint64(items.size()) < qint64(listed.size());
    if (page.hasMore)
        page.nextCursor = pageCursor::encode({offset + qint64(items.size())});
    const Json data = pageCursor::pageOf(std::move(items), page);
    // Computed from the finished page including its cursor, so each page has its own tag. A match
    // saves sending the body, not the query and the sorting.
    const QByteArray etag = friendListEtag(data);
    const QByteArray asked = request.header("If-None-Match").trimmed();
    // Accepts the weak form too, because intermediaries that compress a reply may put W/ in front
    // of the tag. The 304 has no body but repeats the ETag.
    if (!asked.isEmpty() && (asked == etag || asked == "W/" + etag))
        return ApiReply::raw({}, QByteArrayLiteral("application/json; charset=utf-8"), 304).withHeader("ETag", etag);
    return ApiReply::ok(data).withHeader("ETag", etag);
}

ApiReply FriendListResource::removeFriend(ApiRequest &request)
{
    const qint64 friendId = request.idParam(QStringLiteral("friend_user_id"));
    // unfriend does the check and the deletion in one call, so there is no separate areFriends
    // test; false means there was nothing to end.
    if (!m_graph.unfriend(request.userId(), friendId, times::nowMs()))
        throw ApiError::notFound(QStringLiteral("对方不是你的好友"));
    Json data = Json::object();
    // Goes out as a JSON number, while block and unblock send their user id as text.
    data["friend_user_id"] = friendId;
    data["removed"] = true;
    return ApiReply::ok(data);
}

// Exact handle matches sort first, so a full page of nickname matches can't push out the person
// whose handle was typed. The rest follow by id.
ApiReply FriendListResource::candidates(ApiRequest &request)
{
    // Normalising comes before the length check and the query, since phone = ? matches only the
    // exact stored text.
    const QString keyword = normalisedPeopleKeyword(request.query(QStringLiteral("keyword")).value_or(QString()));
    if (keyword.isEmpty() || keyword.size() > kFriendKeywordMax)
        throw ApiError::badRequest(QStringLiteral("关键词长度必须为 1～64"));
    const int limit = request.limit(20, 50);
    // A handle or a phone number finds its one owner; text within a nickname finds everybody whose nickname holds it.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT id FROM users WHERE id <> ? AND (lower(cobo_id) = lower(?) OR phone = ? OR nickname LIKE ? ESCAPE '\\')"
        " ORDER BY (lower(cobo_id) = lower(?)) DESC, id LIMIT ?",
        request.userId(), keyword, keyword, searchKeyword::containing(keyword), keyword, qint64(limit));
    Json items = Json::array();
    for (const SqlRow &row : rows) {
        const std::optional<Account> account = m_context.accounts.byId(row.integer(0));
        // Hides people who blocked the viewer, but not those the viewer blocked. As this happens
        // after the SQL LIMIT, a reply can hold fewer items than the limit even when more people
        // match.
        if (account && !m_graph.blocks(account->id, request.userId()))
            items.push_back(m_presenter.candidate(request.userId(), *account));
    }
    // The search is a single page: it reads no cursor and offers none.
    return ApiReply::ok(ApiReply::page(std::move(items), {}, false));
}

// Ranks everyone still eligible by the number of shared friends, then creators, then id. The
// mutual count follows the viewer's friends to their friends: if two of the viewer's friends are
// both friends with someone, that person gets 2. The bound values must keep the order of the
// question marks, where the viewer's id appears seven times around the expiry time.
ApiReply FriendListResource::recommendations(ApiRequest &request)
{
    const int limit = request.limit(20, 50);
    const qint64 viewer = request.userId();
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    // Friends of friends first, then the platform's creators; never a friend, a pending request or a block.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT u.id, (SELECT COUNT(*) FROM friendships a JOIN friendships b ON a.friend_id = b.user_id"
        " WHERE a.user_id = ? AND b.friend_id = u.id) AS mutual, EXISTS (SELECT 1 FROM creators c WHERE c.id = u.id)"
        " AS creator FROM users u WHERE u.id <> ?"
        " AND NOT EXISTS (SELECT 1 FROM friendships f WHERE f.user_id = ? AND f.friend_id = u.id)"
        " AND NOT EXISTS (SELECT 1 FROM user_blocks k WHERE (k.blocker_id = ? AND k.blocked_id = u.id)"
        " OR (k.blocker_id = u.id AND k.blocked_id = ?))"
        " AND NOT EXISTS (SELECT 1 FROM friend_requests r WHERE r.status = 'pending' AND r.created_at > ?"
        " AND ((r.requester_id = ? AND r.receiver_id = u.id) OR (r.requester_id = u.id AND r.receiver_id = ?)))"
        " ORDER BY mutual DESC, creator DESC, u.id LIMIT ? OFFSET ?",
        viewer, viewer, viewer, viewer, viewer, times::nowMs() - FriendGraph::kRequestLifetimeMs, viewer, viewer,
        qint64(limit) + 1, offset);
    // The query asks for limit + 1 rows, so an extra row shows that another page exists without a
    // second count.
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    for (qsizetype i = 0; i < page.ids.size(); ++i) {
        // The page's ids are in row order from the first row, so the same index gives the mutual
        // and creator columns belonging to the id.
        const SqlRow &row = rows.at(size_t(i));
        const std::optional<Account> account = m_context.accounts.byId(row.integer(0));
        // Skipping shortens the items only; the page and its cursor were already worked out from
        // the rows.
        if (!account)
            continue;
        const qint64 mutual = row.integer("mutual");
        // The reason shown follows the sort order: a creator with two mutual friends is presented
        // for the mutual friends, not as a creator.
        if (mutual > 0)
            items.push_back(m_presenter.candidate(
                viewer, *account, QStringLiteral("mutual_friends"), QStringLiteral("%1 位共同好友").arg(mutual)));
        else if (row.integer("creator") != 0)
            items.push_back(m_presenter.candidate(viewer, *account, QStringLiteral("creator"), QStringLiteral("平台创作者")));
        else
            items.push_back(m_presenter.candidate(viewer, *account, QStringLiteral("new_user"), QStringLiteral("可能感兴趣的人")));
    }
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

ApiReply FriendListResource::block(ApiRequest &request)
{
    const qint64 userId = request.idParam(QStringLiteral("user_id"));
    // Checked up front because neither user_blocks nor FriendGraph::block refuses a user's own id.
    if (userId == request.userId())
        throw ApiError::unprocessable(42201, QStringLiteral("不能拉黑自己"));
    if (!m_context.accounts.exists(userId))
        throw unknownFriendUser();
    Json data = Json::object();
    // The block, the end of the friendship and the canceled requests take effect together or not
    // at all. unfriend opens a transaction of its own inside this one, so the database wrapper has
    // to support nesting.
    m_context.db.transaction([&] {
        // False when the block was already there. The steps below still run then, so repeating the
        // call is harmless.
        data["changed"] = m_graph.block(request.userId(), userId, times::nowMs());
        // A block ends the friendship and every request between the two.
        m_graph.unfriend(request.userId(), userId, times::nowMs());
        // Covers both directions and has no age test, so requests that have expired but still say
        // 'pending' are closed as well.
        m_context.db.run("UPDATE friend_requests SET status = 'canceled', decided_at = ? WHERE status = 'pending'"
                         " AND ((requester_id = ? AND receiver_id = ?) OR (requester_id = ? AND receiver_id = ?))",
            times::nowMs(), request.userId(), userId, userId, request.userId());
    });
    data["blocked_user_id"] = QString::number(userId).toStdString();
    data["is_blocked"] = true;
    return ApiReply::ok(data);
}

ApiReply FriendListResource::unblock(ApiRequest &request)
{
    const qint64 userId = request.idParam(QStringLiteral("user_id"));
    if (!m_context.accounts.exists(userId))
        throw unknownFriendUser();
    Json data = Json::object();
    // Removes only the viewer's own block. One in the other direction stays, and the friendship
    // and requests that the block ended are not restored.
    data["changed"] = m_graph.unblock(request.userId(), userId);
    data["blocked_user_id"] = QString::number(userId).toStdString();
    data["is_blocked"] = false;
    return ApiReply::ok(data);
}

// Newest blocks come first, with the id deciding between blocks of the same millisecond. After a
// cursor of time 1000 and id 7, the next page goes on with ids below 7 at time 1000, then with
// earlier times. Since it continues from values and not from a count, blocks added or removed
// between two requests don't shift the following page.
ApiReply FriendListResource::blockedUsers(ApiRequest &request)
{
    const pageCursor::After after = pageCursor::after(request.cursor());
    const int limit = request.limit(50, 100);
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT blocked_id, created_at FROM user_blocks WHERE blocker_id = ?"
        " AND (? = 0 OR created_at < ? OR (created_at = ? AND blocked_id < ?))"
        " ORDER BY created_at DESC, blocked_id DESC LIMIT ?",
        request.userId(), after.given, after.at, after.at, after.id, qint64(limit) + 1);
    const IdPage page = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    for (const qint64 id : page.ids) {
        // A blocked user whose account can't be loaded keeps a place in the list, with a
        // placeholder name and an empty avatar address.
        const std::optional<Account> account = m_context.accounts.byId(id);
        Json item = Json::object();
        item["blocked_user_id"] = QString::number(id).toStdString();
        item["nickname"] = account ? json::utf8(account->nickname) : std::string("CoBo 用户");
        item["avatar_url"] = account ? json::utf8(m_context.absoluteUrl(account->avatarPath)) : std::string();
        items.push_back(std::move(item));
    }
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

ApiReply FriendListResource::sendAuthorization(ApiRequest &request)
{
    const QString imUserId = request.param(QStringLiteral("im_user_id")).trimmed();
    const qint64 peer = chatIds::userIdOf(imUserId);
    // An id that yields no positive user number and one without an account get the same 404.
    if (peer <= 0 || !m_context.accounts.exists(peer))
        throw unknownFriendUser();
    const qint64 viewer = request.userId();
    // An empty reason means sending is allowed, which includes the viewer's own id. A refusal is
    // still a successful reply, with can_send false and the reason as text; when allowed, the
    // reason is null.
    const QString reason = m_graph.directChatRefusal(viewer, peer);
    Json data = Json::object();
    data["peer_im_user_id"] = json::utf8(imUserId);
    data["can_send"] = reason.isEmpty();
    data["reason"] = reason.isEmpty() ? Json(nullptr) : Json(json::utf8(reason));
    return ApiReply::ok(data);
}
