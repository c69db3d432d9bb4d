/*
 * Serves a user's conversation preferences, for one friend or as a paged list of friends or chat
 * groups, and a paged list of conversation guards. Changing a friend's preference is guarded by a
 * version: the client sends the one it read, and the update is refused if the stored one has moved
 * on. Reading or changing a single preference requires a current friendship. Both lists fetch one
 * row more than they return to learn whether another page follows, and continue after the last id
 * handed out.
 */
#include "api/friend/friend_conversation_resource.h"

#include "api/friend/friend_graph.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

// Compared with QString::size, which counts UTF-16 units, so a character outside the basic plane
// takes two of the 30.
constexpr int kFriendRemarkMax = 30;
constexpr int kPreferencePageMax = 100;

ApiError notAFriend()
{
    return ApiError::notFound(QStringLiteral("对方不是你的好友"));
}

// The defaults describe a friend without a saved preference: not muted, not pinned, no remark,
// version 0.
struct FriendPreference {
    bool mute = false;
    std::optional<qint64> pinnedAt;
    std::optional<QString> remark;
    // The first update has to name version 0 and stores 1.
    qint64 version = 0;
    bool stored = false;
};

// A missing row is no error; it gives the defaults, and NULL columns become empty optionals.
FriendPreference friendPreferenceOf(Database &db, qint64 userId, qint64 friendId)
{
    const std::optional<SqlRow> row = db.row(
        "SELECT mute_notifications, pinned_at, remark, version FROM c2c_preferences WHERE user_id = ? AND friend_id = ?",
        userId, friendId);
    if (!row)
        return {};
    return {row->integer("mute_notifications") != 0,
        row->isNull("pinned_at") ? std::nullopt : std::optional<qint64>(row->integer("pinned_at")),
        row->isNull("remark") ? std::nullopt : std::optional<QString>(row->text("remark")), row->integer("version"), true};
}

Json friendPreferenceJson(qint64 friendId, const FriendPreference &preference)
{
    Json data = Json::object();
    data["friend_user_id"] = friendId;
    data["mute_notifications"] = preference.mute;
    // Derived from the time, so pinned and pinned_at cannot contradict each other.
    data["pinned"] = preference.pinnedAt.has_value();
    data["pinned_at"] = preference.pinnedAt ? Json(json::utf8(times::iso(*preference.pinnedAt))) : Json(nullptr);
    data["conversation_remark"] = preference.remark ? Json(json::utf8(*preference.remark)) : Json(nullptr);
    data["version"] = preference.version;
    return data;
}

} // namespace

FriendConversationResource::FriendConversationResource(ServerContext &context, FriendGraph &graph)
    : m_context(context)
    , m_graph(graph)
{
}

void FriendConversationResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/me/friends/:friend_user_id/conversation_preferences")),
        [this](ApiRequest &request) { return preference(request); });
    router.add("PUT", v1(QStringLiteral("/me/friends/:friend_user_id/conversation_preferences")),
        [this](ApiRequest &request) { return updatePreference(request); });
    router.add("GET", v1(QStringLiteral("/me/conversation-preferences")),
        [this](ApiRequest &request) { return preferences(request); });
    router.add("GET", v1(QStringLiteral("/me/c2c-conversation-guards")), [this](ApiRequest &request) { return guards(request); });
}

ApiReply FriendConversationResource::preference(ApiRequest &request)
{
    const qint64 friendId = request.idParam(QStringLiteral("friend_user_id"));
    // Checked before the preference is read, because a missing row would otherwise look like a
    // friend with default settings.
    if (!m_graph.areFriends(request.userId(), friendId))
        throw notAFriend();
    return ApiReply::ok(friendPreferenceJson(friendId, friendPreferenceOf(m_context.db, request.userId(), friendId)));
}

// Fields left out of the body keep their stored value. The checks run in a fixed order, body,
// version header, friendship, then version match, and nothing is written until all of them pass.
ApiReply FriendConversationResource::updatePreference(ApiRequest &request)
{
    const qint64 friendId = request.idParam(QStringLiteral("friend_user_id"));
    const Json &body = request.json();
    const std::optional<bool> mute = request.optionalBool("mute_notifications");
    const std::optional<bool> pinned = request.optionalBool("pinned");
    // The outer optional says whether the body mentions the remark, the inner one whether there is
    // a text. Outer empty leaves the remark alone; outer set with inner empty clears it.
    std::optional<std::optional<QString>> remark;
    if (body.contains("conversation_remark")) {
        const Json &value = body["conversation_remark"];
        if (!value.is_string() && !value.is_null())
            throw ApiError::badRequest(QStringLiteral("备注必须为文本"));
        // null and a text of spaces both end up empty here and so clear the remark. The length is
        // measured after trimming.
        const QString text = value.is_string() ? json::text(value.get<std::string>()).trimmed() : QString();
        if (text.size() > kFriendRemarkMax)
            throw ApiError::badRequest(QStringLiteral("备注最多 30 个字"));
        remark = text.isEmpty() ? std::optional<QString>() : std::optional<QString>(text);
    }
    const std::optional<qint64> expected = request.ifMatchVersion();
    // A missing version gets its own 428 answer, separate from the stale error for an outdated
    // one, so an update cannot overwrite settings without naming what it was based on.
    if (!expected)
        throw ApiError(428, 42800, QStringLiteral("缺少版本信息，请刷新后重试"));
    if (!m_graph.areFriends(request.userId(), friendId))
        throw notAFriend();
    FriendPreference current = friendPreferenceOf(m_context.db, request.userId(), friendId);
    // If two devices both read version 3, the first update stores 4 and the second, still naming
    // 3, is refused.
    if (*expected != current.version)
        throw ApiError::stale(QStringLiteral("设置已更新，请刷新后重试"));
    if (mute)
        current.mute = *mute;
    // Pinning again keeps the first time: a conversation pinned at 1000 stays at 1000. Unpinning
    // drops the time, so a later pin takes the current one.
    if (pinned)
        current.pinnedAt = *pinned ? std::optional<qint64>(current.pinnedAt.value_or(times::nowMs())) : std::nullopt;
    if (remark)
        current.remark = *remark;
    // Raised even when the body changes no setting, so the client has to go on with the version
    // from the reply.
    current.version += 1;
    // REPLACE writes the whole row, which is why the stored values were loaded into current first;
    // fields the client left out would otherwise be lost.
    m_context.db.run("INSERT OR REPLACE INTO c2c_preferences (user_id, friend_id, mute_notifications, pinned_at, remark,"
                     " version) VALUES (?, ?, ?, ?, ?, ?)",
        request.userId(), friendId, current.mute, current.pinnedAt, current.remark, current.version);
    return ApiReply::ok(friendPreferenceJson(friendId, current));
}

// Both conversation types share the paging and the item building below, because the two queries
// return the same column names, with the friend or group id as id.
ApiReply FriendConversationResource::preferences(ApiRequest &request)
{
    const QString type = request.query(QStringLiteral("conversation_type")).value_or(QString()).trimmed();
    const bool c2c = type == QLatin1String("c2c");
    if (!c2c && type != QLatin1String("chat_group"))
        throw ApiError::badRequest(QStringLiteral("conversation_type 必须为 c2c 或 chat_group"));
    // The cursor is the id of the last item handed out; items come in increasing id.
    qint64 after = 0;
    if (const std::optional<QString> cursor = request.query(QStringLiteral("cursor")); cursor && !cursor->isEmpty()) {
        bool ok = false;
        after = cursor->toLongLong(&ok);
        // Accepts an id in the form this method hands out, a positive decimal number. "0", "007"
        // and "+7" are refused.
        if (!ok || after <= 0 || cursor->startsWith(QLatin1Char('0')) || cursor->startsWith(QLatin1Char('+')))
            throw ApiError::badRequest(QStringLiteral("分页游标无效"));
    }
    const int limit = request.limit(kPreferencePageMax, kPreferencePageMax);
    // The left joins keep conversations without a saved preference in the list, with NULL in the
    // preference columns. Friendships and active memberships in active groups decide which
    // conversations appear.
    const std::vector<SqlRow> rows = c2c
        ? m_context.db.rows(
              "SELECT f.friend_id AS id, p.mute_notifications, p.pinned_at, p.remark, p.version FROM friendships f"
              " LEFT JOIN c2c_preferences p ON p.user_id = f.user_id AND p.friend_id = f.friend_id"
              " WHERE f.user_id = ? AND f.friend_id > ? ORDER BY f.friend_id LIMIT ?",
              request.userId(), after, qint64(limit) + 1)
        : m_context.db.rows(
              "SELECT m.group_id AS id, p.mute_notifications, p.pinned_at, p.remark, p.version FROM chat_group_members m"
              " JOIN chat_groups g ON g.id = m.group_id LEFT JOIN chat_group_preferences p ON p.group_id = m.group_id"
              " AND p.user_id = m.user_id WHERE m.user_id = ? AND m.status = 'active' AND g.status = 'active'"
              " AND m.group_id > ? ORDER BY m.group_id LIMIT ?",
              request.userId(), after, qint64(limit) + 1);
    const bool hasMore = qsizetype(rows.size()) > limit;
    Json items = Json::array();
    QString last;
    for (qsizetype i = 0; i < qMin<qsizetype>(qsizetype(rows.size()), limit); ++i) {
        const SqlRow &row = rows.at(size_t(i));
        const qint64 id = row.integer("id");
        // A NULL version marks a row the left join found no preference for. The fields below then
        // fall back to the same defaults as a friend's single preference.
        const bool stored = !row.isNull("version");
        Json item = Json::object();
        item["conversation_type"] = json::utf8(type);
        // The type selects the key names as well as the id format, so a friend item and a group
        // item have different fields for their ids.
        item[c2c ? "friend_user_id" : "chat_group_id"] = QString::number(id).toStdString();
        item[c2c ? "im_user_id" : "provider_group_id"] = json::utf8(c2c ? chatIds::imUserId(id) : chatIds::imGroupId(id));
        item["mute_notifications"] = stored && row.integer("mute_notifications") != 0;
        item["pinned"] = stored && !row.isNull("pinned_at");
        item["conversation_remark"] = stored && !row.isNull("remark") ? Json(json::utf8(row.text("remark"))) : Json(nullptr);
        item["version"] = stored ? row.integer("version") : 0;
        item["has_preference"] = stored;
        items.push_back(std::move(item));
        last = QString::number(id);
    }
    // The cursor is the last id sent, not the extra row's. With limit 2 and ids 5, 8, 9 the page
    // holds 5 and 8 and the cursor is "8", so the next page starts at 9. On the last page it is
    // empty.
    return ApiReply::ok(ApiReply::page(std::move(items), hasMore ? last : QString(), hasMore));
}

// Guards come in increasing id, so a client can keep the last id it has seen and ask for what was
// added after it.
ApiReply FriendConversationResource::guards(ApiRequest &request)
{
    qint64 after = 0;
    if (const std::optional<QString> text = request.query(QStringLiteral("after_id")); text && !text->isEmpty()) {
        bool ok = false;
        after = text->toLongLong(&ok);
        // Zero is allowed, unlike in the cursor of preferences, and means starting from the
        // beginning.
        if (!ok || after < 0)
            throw ApiError::badRequest(QStringLiteral("after_id 参数无效"));
    }
    const int limit = request.limit(100, 100);
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT id, peer_id, relation_epoch, event_type, not_before, created_at FROM c2c_guards WHERE user_id = ? AND id > ?"
        " ORDER BY id LIMIT ?",
        request.userId(), after, qint64(limit) + 1);
    const bool hasMore = qsizetype(rows.size()) > limit;
    Json items = Json::array();
    // Starts at the requested position, so an empty page returns the same after_id: asking after
    // 40 with nothing newer answers 40, and the client keeps its place instead of falling back to
    // 0.
    qint64 last = after;
    for (qsizetype i = 0; i < qMin<qsizetype>(qsizetype(rows.size()), limit); ++i) {
        const SqlRow &row = rows.at(size_t(i));
        Json item = Json::object();
        item["id"] = row.integer("id");
        item["peer_user_id"] = row.integer("peer_id");
        item["peer_im_user_id"] = json::utf8(chatIds::imUserId(row.integer("peer_id")));
        item["relation_epoch"] = row.integer("relation_epoch");
        item["event_type"] = json::utf8(row.text("event_type"));
        item["not_before"] = json::utf8(times::iso(row.integer("not_before")));
        item["created_at"] = json::utf8(times::iso(row.integer("created_at")));
        items.push_back(std::move(item));
        last = row.integer("id");
    }
    Json data = Json::object();
    data["items"] = std::move(items);
    // Sent on the last page too, unlike the cursor of preferences, so the client can resume from
    // it later.
    data["next_after_id"] = last;
    data["has_more"] = hasMore;
    return ApiReply::ok(data);
}
