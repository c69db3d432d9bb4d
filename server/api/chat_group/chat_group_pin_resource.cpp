/*
 * Serves the pinned messages of a chat group from two tables, one row per pin and one version
 * counter per group. Requests first pass groupFor, which settles the group and the caller's
 * rights; writes then pass checkVersion, change rows and raise the counter in one transaction.
 * Reads and writes alike answer with state, the full list plus the current version, so a client
 * can take its next If-Match from the last reply. createSchema has to run before a request touches
 * the tables.
 */
#include "api/chat_group/chat_group_pin_resource.h"

#include "api/chat_group/chat_group_store.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QDateTime>

namespace {

// The conflict text in pin spells this number out, so the two have to change together.
constexpr int kPinsPerGroup = 10;
// Counted in UTF-16 units as QString::size does; a longer preview is refused, not cut.
constexpr int kPinPreviewMax = 200;

// A group whose pins were never changed has no row here and counts as version 0, which is what its
// first pin must name in If-Match.
qint64 pinVersionOf(Database &db, qint64 groupId)
{
    return db.scalar(0, "SELECT pin_version FROM chat_group_pin_versions WHERE group_id = ?", groupId);
}

// The upsert writes 1 on a group's first change and adds 1 on later ones, so the versions seen run
// 0, 1, 2. Call it in the transaction that changes the pins, so that rows and counter move
// together.
void bumpPinVersion(Database &db, qint64 groupId)
{
    db.run("INSERT INTO chat_group_pin_versions (group_id, pin_version) VALUES (?, 1)"
           " ON CONFLICT (group_id) DO UPDATE SET pin_version = pin_version + 1",
        groupId);
}

} // namespace

ChatGroupPinResource::ChatGroupPinResource(ServerContext &context, ChatGroupStore &store)
    : m_context(context)
    , m_store(store)
{
}

void ChatGroupPinResource::createSchema()
{
    // AUTOINCREMENT keeps SQLite from reusing the id of a deleted pin, so an old pin_id cannot hit
    // a newer pin. The counter has its own table because it must outlive the pins: after the last
    // one is removed, the version still goes on rising.
    m_context.db.exec(
        "CREATE TABLE IF NOT EXISTS chat_group_pins (id INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER NOT NULL,"
        " provider_message_id TEXT NOT NULL, provider_message_sequence INTEGER, provider_message_random INTEGER,"
        " sender_im_user_id TEXT NOT NULL, message_kind TEXT NOT NULL, preview_text TEXT NOT NULL DEFAULT '',"
        " sent_at INTEGER NOT NULL, pinned_at INTEGER NOT NULL, pinned_by INTEGER NOT NULL,"
        " UNIQUE (group_id, provider_message_id));"
        "CREATE TABLE IF NOT EXISTS chat_group_pin_versions (group_id INTEGER PRIMARY KEY, pin_version INTEGER NOT NULL);");
}

void ChatGroupPinResource::registerRoutes()
{
    // The handlers capture this, so the resource must live as long as the router may call them.
    ApiRouter &router = m_context.router;
    const QString path = v1(QStringLiteral("/chat-groups/:chat_group_id/message-pins"));
    router.add("GET", path, [this](ApiRequest &request) { return pins(request); });
    router.add("POST", path, [this](ApiRequest &request) { return pin(request); }, {RouteAccess::User, true});
    router.add("DELETE", path, [this](ApiRequest &request) { return unpin(request, true); }, {RouteAccess::User, true});
    router.add("DELETE", v1(QStringLiteral("/chat-groups/:chat_group_id/message-pins/:pin_id")),
        [this](ApiRequest &request) { return unpin(request, false); }, {RouteAccess::User, true});
}

// A group that is not active is answered like an unknown one, before membership is looked at. The
// id returned has passed all checks, so callers use it without asking again.
qint64 ChatGroupPinResource::groupFor(ApiRequest &request, bool manage) const
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    if (!m_store.isActiveMember(group->id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("你不是该群成员"));
    if (manage && !m_store.manages(group->id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以置顶消息"));
    return group->id;
}

// No header gives 428, a different version the stale error. The test is for equality, so a number
// ahead of the counter is refused as well.
void ChatGroupPinResource::checkVersion(ApiRequest &request, qint64 groupId) const
{
    const std::optional<qint64> expected = request.ifMatchVersion();
    if (!expected)
        throw ApiError(428, 42800, QStringLiteral("缺少版本信息，请刷新后重试"));
    if (*expected != pinVersionOf(m_context.db, groupId))
        throw ApiError::stale(QStringLiteral("置顶消息已更新，请刷新后重试"));
}

ApiReply ChatGroupPinResource::state(qint64 groupId) const
{
    Json items = Json::array();
    // Pins of the same millisecond fall back to the higher id, which keeps the order fixed.
    for (const SqlRow &row : m_context.db.rows(
             "SELECT id, provider_message_id, provider_message_sequence, provider_message_random, sender_im_user_id,"
             " message_kind, preview_text, sent_at, pinned_at FROM chat_group_pins WHERE group_id = ?"
             " ORDER BY pinned_at DESC, id DESC",
             groupId)) {
        // The name is looked up at read time, not stored with the pin, so it follows a change of
        // nickname; without an account it is empty.
        const std::optional<Account> sender = m_context.accounts.byId(chatIds::userIdOf(row.text("sender_im_user_id")));
        Json item = Json::object();
        item["id"] = QString::number(row.integer("id")).toStdString();
        item["provider_message_id"] = json::utf8(row.text("provider_message_id"));
        item["provider_message_sequence"]
            = row.isNull("provider_message_sequence") ? Json(nullptr) : Json(row.integer("provider_message_sequence"));
        item["provider_message_random"]
            = row.isNull("provider_message_random") ? Json(nullptr) : Json(row.integer("provider_message_random"));
        item["sender_im_user_id"] = json::utf8(row.text("sender_im_user_id"));
        item["sender_display_name"] = sender ? json::utf8(sender->nickname) : std::string();
        item["message_kind"] = json::utf8(row.text("message_kind"));
        item["preview_text"] = json::utf8(row.text("preview_text"));
        item["sent_at"] = json::utf8(times::iso(row.integer("sent_at")));
        item["pinned_at"] = json::utf8(times::iso(row.integer("pinned_at")));
        item["version"] = 1;
        items.push_back(std::move(item));
    }
    Json data = Json::object();
    data["chat_group_id"] = groupId;
    data["pin_version"] = pinVersionOf(m_context.db, groupId);
    data["items"] = std::move(items);
    return ApiReply::ok(data);
}

ApiReply ChatGroupPinResource::pins(ApiRequest &request)
{
    return state(groupFor(request, false));
}

ApiReply ChatGroupPinResource::pin(ApiRequest &request)
{
    const Json &body = request.json();
    const QString providerGroup = request.requireText("provider_group_id");
    const QString messageId = request.requireText("provider_message_id");
    const QString sender = request.requireText("sender_im_user_id");
    const QString kind = request.requireText("message_kind");
    const QString preview = request.optionalText("preview_text").value_or(QString());
    const std::optional<qint64> sequence = request.optionalInteger("provider_message_sequence");
    const std::optional<qint64> random = request.optionalInteger("provider_message_random");
    const QDateTime sentAt = QDateTime::fromString(request.requireText("sent_at"), Qt::ISODateWithMs);
    // The sequence is read as optional, but its key must be in the body; the random number has no
    // such demand.
    if (!sentAt.isValid() || messageId.size() > 128 || kind.size() > 32 || preview.size() > kPinPreviewMax
        || !body.contains("provider_message_sequence"))
        throw ApiError::badRequest(QStringLiteral("置顶的消息信息不完整"));
    const qint64 groupId = groupFor(request, true);
    if (providerGroup != chatIds::imGroupId(groupId))
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    checkVersion(request, groupId);
    // Pinning a pinned message again succeeds without a write: version, pinned_at and place in the
    // list stay. It has to come before the limit check, or repeating one of ten pins would be a
    // conflict.
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM chat_group_pins WHERE group_id = ? AND provider_message_id = ?", groupId,
            messageId)
        > 0)
        return state(groupId);
    // Tested before the insert: with nine pins the tenth goes in, with ten the next is refused.
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM chat_group_pins WHERE group_id = ?", groupId) >= kPinsPerGroup)
        throw ApiError::conflict(40931, QStringLiteral("最多置顶 10 条消息"));
    m_context.db.transaction([&] {
        m_context.db.run("INSERT INTO chat_group_pins (group_id, provider_message_id, provider_message_sequence,"
                         " provider_message_random, sender_im_user_id, message_kind, preview_text, sent_at, pinned_at, pinned_by)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            groupId, messageId, sequence, random, sender, kind, preview, sentAt.toMSecsSinceEpoch(), times::nowMs(),
            request.userId());
        bumpPinVersion(m_context.db, groupId);
    });
    return state(groupId);
}

ApiReply ChatGroupPinResource::unpin(ApiRequest &request, bool all)
{
    const qint64 groupId = groupFor(request, true);
    // Only the single-pin route has a pin_id, so it must not be read when clearing all.
    const qint64 pinId = all ? 0 : request.idParam(QStringLiteral("pin_id"));
    checkVersion(request, groupId);
    m_context.db.transaction([&] {
        if (all)
            m_context.db.run("DELETE FROM chat_group_pins WHERE group_id = ?", groupId);
        else
            m_context.db.run("DELETE FROM chat_group_pins WHERE group_id = ? AND id = ?", groupId, pinId);
        // changes() speaks of the DELETE just run, so it is read before the bump, whose own write
        // would count. Clearing an empty list passes and still raises the version; a single pin
        // that is gone throws before the bump.
        if (m_context.db.changes() == 0 && !all)
            throw ApiError::notFound(QStringLiteral("该消息已取消置顶"));
        bumpPinVersion(m_context.db, groupId);
    });
    return state(groupId);
}
