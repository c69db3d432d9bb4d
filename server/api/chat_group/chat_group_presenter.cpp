/*
 * Turns group and member records into the JSON objects sent to clients. The group objects join the
 * record passed in with the viewer's own side of it, such as membership, pending application or
 * mute setting, which is looked up on each call. No permission is checked here, so a caller must
 * decide beforehand whether the viewer may see the result. Absent data becomes null, zero or a
 * default text, so the keys of an object stay the same.
 */
#include "api/chat_group/chat_group_presenter.h"

#include "api/chat_group/chat_group_store.h"
#include "chat/chat_ids.h"
#include "core/name_sort_key.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QCryptographicHash>

namespace {

// Both branches are wrapped in Json so that an unset time comes out as a JSON null and not as
// text.
Json groupTimeOrNull(const std::optional<qint64> &at)
{
    return at ? Json(json::utf8(times::iso(*at))) : Json(nullptr);
}

} // namespace

ChatGroupPresenter::ChatGroupPresenter(ServerContext &context, ChatGroupStore &store)
    : m_context(context)
    , m_store(store)
{
}

// Nothing is stored: the same record gives the same token, so it can be computed again and
// compared. Group 301 at version 4, created at 1700000000000, hashes
// "dissolve:301:4:1700000000000" and keeps the first 32 of the 64 hex digits. A change to the
// seed's format invalidates the tokens clients hold.
QString ChatGroupPresenter::dissolutionToken(const ChatGroupRecord &group)
{
    const QByteArray seed = QStringLiteral("dissolve:%1:%2:%3").arg(group.id).arg(group.version).arg(group.createdAt).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(32));
}

Json ChatGroupPresenter::detail(const ChatGroupRecord &group, qint64 viewerId) const
{
    const std::optional<ChatGroupMemberRecord> mine = m_store.member(group.id, viewerId);
    const bool active = group.status == QLatin1String("active");
    const bool member = mine && mine->status == QLatin1String("active");
    // An active membership wins over a pending application, and that over the status of an old
    // membership row. Someone who left and applied again therefore reads "pending"; with neither
    // row nor application it stays "none".
    QString membershipStatus = QStringLiteral("none");
    if (member)
        membershipStatus = QStringLiteral("active");
    else if (m_context.db.scalar(0,
                 "SELECT COUNT(*) FROM chat_group_applications WHERE group_id = ? AND user_id = ? AND status = 'pending'",
                 group.id, viewerId)
        > 0)
        membershipStatus = QStringLiteral("pending");
    else if (mine)
        membershipStatus = mine->status;

    Json data = Json::object();
    data["id"] = group.id;
    data["name"] = json::utf8(group.name);
    data["description"] = json::utf8(group.description);
    data["status"] = json::utf8(group.status);
    data["member_count"] = m_store.activeMemberCount(group.id);
    data["join_policy"] = json::utf8(group.joinPolicy);
    data["pinned_notice"] = json::utf8(group.pinnedNotice);
    data["provider_group_id"] = json::utf8(chatIds::imGroupId(group.id));
    data["sync_status"] = "synced";
    data["can_enter_chat"] = active && member;
    Json membership = Json::object();
    // A row that is no longer active does not lend its old role: a former admin reads "member"
    // here.
    membership["role"] = member ? json::utf8(mine->role) : std::string("member");
    membership["status"] = json::utf8(membershipStatus);
    membership["provider_sync_status"] = member ? "synced" : "pending";
    membership["mute_until"] = member ? groupTimeOrNull(mine->muteUntil) : Json(nullptr);
    // Unlike role and mute, the version is taken from an inactive row too; 0 means the viewer has
    // no row at all.
    membership["version"] = mine ? mine->version : 0;
    data["membership"] = std::move(membership);
    data["avatar_url"] = json::utf8(m_context.absoluteUrl(group.avatarPath));
    data["member_limit"] = group.memberLimit;
    data["version"] = group.version;
    Json dissolution = Json::object();
    // Only the active owner of an active group gets a token; for other viewers the key is there
    // with null.
    const bool owner = member && mine->role == QLatin1String("owner") && active;
    dissolution["confirmation_token"] = owner ? Json(json::utf8(dissolutionToken(group))) : Json(nullptr);
    data["dissolution"] = std::move(dissolution);
    // A group whose creator has not yet created it in the chat service.
    data["client_creation_pending"] = group.status == QLatin1String("pending");
    data["group_code"] = json::utf8(group.groupCode);
    data["group_handle"] = nullptr;
    data["search_by_code_enabled"] = group.searchByCodeEnabled;
    data["read_receipts_enabled"] = group.readReceiptsEnabled;
    return data;
}

// Each call runs its own queries, with up to nine account lookups among them, so a page of 50
// groups repeats them 50 times.
Json ChatGroupPresenter::summary(const ChatGroupRecord &group, qint64 viewerId) const
{
    const std::optional<ChatGroupMemberRecord> mine = m_store.member(group.id, viewerId);
    Json item = Json::object();
    item["id"] = group.id;
    item["name"] = json::utf8(group.name);
    item["group_status"] = json::utf8(group.status);
    item["member_count"] = m_store.activeMemberCount(group.id);
    // Role and status are the stored ones even when the membership has ended, whereas detail shows
    // the role of active members only.
    item["my_role"] = mine ? json::utf8(mine->role) : std::string("member");
    item["my_status"] = mine ? json::utf8(mine->status) : std::string("none");
    item["avatar_url"] = json::utf8(m_context.absoluteUrl(group.avatarPath));
    item["provider_group_id"] = json::utf8(chatIds::imGroupId(group.id));
    Json faces = Json::array();
    // Owner first, then admins, then the rest by joining time, with the user id settling ties so
    // the faces keep their order. LIMIT counts members before the account lookup; one without an
    // account is left out and not replaced, so fewer than nine may come back.
    for (const SqlRow &row : m_context.db.rows(
             "SELECT user_id FROM chat_group_members WHERE group_id = ? AND status = 'active'"
             " ORDER BY CASE role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 ELSE 2 END, joined_at, user_id LIMIT 9",
             group.id))
        if (const std::optional<Account> account = m_context.accounts.byId(row.integer(0))) {
            Json face = Json::object();
            face["user_id"] = account->id;
            face["nickname"] = json::utf8(account->nickname);
            face["avatar_url"] = json::utf8(m_context.absoluteUrl(account->avatarPath));
            faces.push_back(std::move(face));
        }
    item["avatar_members"] = std::move(faces);
    // Without a preference row the result is 0, which means not muted.
    item["mute_notifications"] = m_context.db.scalar(0,
                                     "SELECT mute_notifications FROM chat_group_preferences WHERE group_id = ? AND user_id = ?",
                                     group.id, viewerId)
        != 0;
    item["joined_at"] = mine ? Json(json::utf8(times::iso(mine->joinedAt))) : Json(nullptr);
    item["join_policy"] = json::utf8(group.joinPolicy);
    item["member_limit"] = group.memberLimit;
    return item;
}

// A member whose account is not found still yields an entry, with a general name and an empty
// avatar and sort key, so lists keep their length.
Json ChatGroupPresenter::member(const ChatGroupMemberRecord &member) const
{
    const std::optional<Account> account = m_context.accounts.byId(member.userId);
    Json item = Json::object();
    item["user_id"] = member.userId;
    item["nickname"] = account ? json::utf8(account->nickname) : std::string("社群成员");
    item["role"] = json::utf8(member.role);
    item["status"] = json::utf8(member.status);
    item["version"] = member.version;
    item["avatar_url"] = account ? json::utf8(m_context.absoluteUrl(account->avatarPath)) : std::string();
    item["nickname_sort_key"] = account ? json::utf8(nameSortKey::of(account->nickname)) : std::string();
    item["im_user_id"] = json::utf8(chatIds::imUserId(member.userId));
    item["mute_until"] = groupTimeOrNull(member.muteUntil);
    return item;
}

// No row means the defaults: not muted, not pinned, no remark, version 0. The pinned flag is
// derived from pinned_at being set, so there is no second column to keep in step.
Json ChatGroupPresenter::preference(qint64 groupId, qint64 userId) const
{
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT mute_notifications, pinned_at, remark, version FROM chat_group_preferences WHERE group_id = ? AND user_id = ?",
        groupId, userId);
    Json data = Json::object();
    data["chat_group_id"] = groupId;
    data["mute_notifications"] = row && row->integer("mute_notifications") != 0;
    data["pinned"] = row && !row->isNull("pinned_at");
    data["pinned_at"] = row && !row->isNull("pinned_at") ? Json(json::utf8(times::iso(row->integer("pinned_at")))) : Json(nullptr);
    data["conversation_remark"] = row && !row->isNull("remark") ? Json(json::utf8(row->text("remark"))) : Json(nullptr);
    data["version"] = row ? row->integer("version") : 0;
    return data;
}
