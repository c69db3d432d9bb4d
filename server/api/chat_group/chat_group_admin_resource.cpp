/*
 * Lets managers change a chat group and its members, and lets each member set their own view of
 * the conversation. The updates share one path: load the record, read the expected version from
 * the request, check the input, the caller's rights and the version, then save with the version
 * one higher. Groups, members and preferences each have their own version. Profile, role and
 * removal changes are passed on to the chat service after the store has them, when a chat service
 * is present.
 */
#include "api/chat_group/chat_group_admin_resource.h"

#include "api/chat_group/chat_group_presenter.h"
#include "api/chat_group/chat_group_store.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"
#include "store/media_asset_store.h"

#include <QDateTime>

namespace {

// These limits are compared with QString::size(), which counts UTF-16 units, so an emoji outside
// the basic plane takes two of them.
constexpr int kGroupNameMax = 30;
constexpr int kGroupNoticeMax = 500;
constexpr int kGroupRemarkMax = 30;

// Built here and thrown by the caller. The preference methods also use it for a caller who is not
// a member, who thus gets the same answer as for a group that does not exist.
ApiError absentGroup()
{
    return ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
}

// The version an update names in "If-Match"; a 428 without one.
qint64 expectedVersion(const ApiRequest &request)
{
    const std::optional<qint64> expected = request.ifMatchVersion();
    if (!expected)
        throw ApiError(428, 42800, QStringLiteral("缺少版本信息，请刷新后重试"));
    return *expected;
}

// Refuses a group in any status but "active" as if it were absent, which includes one still
// "pending" its creation. The record is a copy: changes to it count only once saveGroup() has
// stored them.
ChatGroupRecord activeGroupOf(ChatGroupStore &store, ApiRequest &request)
{
    const std::optional<ChatGroupRecord> group = store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw absentGroup();
    return *group;
}

} // namespace

ChatGroupAdminResource::ChatGroupAdminResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter)
    : m_context(context)
    , m_store(store)
    , m_presenter(presenter)
{
}

void ChatGroupAdminResource::registerRoutes()
{
    // The handlers read the ids by the names written in these paths, so a renamed parameter must
    // change in its idParam() call too.
    ApiRouter &router = m_context.router;
    router.add("PATCH", v1(QStringLiteral("/chat-groups/:chat_group_id")),
        [this](ApiRequest &request) { return updateGroup(request); });
    router.add("PUT", v1(QStringLiteral("/chat-groups/:chat_group_id/discovery")),
        [this](ApiRequest &request) { return updateSwitch(request, "search_by_code_enabled"); });
    router.add("PUT", v1(QStringLiteral("/chat-groups/:chat_group_id/read-receipts")),
        [this](ApiRequest &request) { return updateSwitch(request, "read_receipts_enabled"); });
    router.add("PATCH", v1(QStringLiteral("/chat-groups/:chat_group_id/members/:user_id")),
        [this](ApiRequest &request) { return updateMember(request); });
    router.add("DELETE", v1(QStringLiteral("/chat-groups/:chat_group_id/members/:user_id")),
        [this](ApiRequest &request) { return removeMember(request); });
    router.add("GET", v1(QStringLiteral("/me/chat_groups/:chat_group_id/conversation_preferences")),
        [this](ApiRequest &request) { return preference(request); });
    router.add("PUT", v1(QStringLiteral("/me/chat_groups/:chat_group_id/conversation_preferences")),
        [this](ApiRequest &request) { return updatePreference(request); });
}

ApiReply ChatGroupAdminResource::updateGroup(ApiRequest &request)
{
    ChatGroupRecord group = activeGroupOf(m_store, request);
    const qint64 expected = expectedVersion(request);
    // Each of these fields may be left out; an empty optional leaves the stored value as it is.
    const std::optional<QString> name = request.optionalText("name");
    const std::optional<QString> notice = request.optionalText("pinned_notice");
    const std::optional<QString> policy = request.optionalText("join_policy");
    // A new group picture is a picture this user uploaded for a group.
    std::optional<QString> avatarPath;
    if (const std::optional<QString> avatarAsset = request.optionalText("avatar_asset_id")) {
        // Unknown asset, another user's asset and an asset uploaded for a different purpose get
        // one and the same refusal.
        const std::optional<MediaAssetStore::Asset> asset = MediaAssetStore(m_context.db).find(avatarAsset->trimmed());
        if (!asset || asset->ownerId != request.userId() || asset->purpose != QLatin1String("chat_group_avatar"))
            throw ApiError::badRequest(QStringLiteral("群头像无效，请重新上传"));
        avatarPath = asset->path;
    }
    // Measured after trimming, as it is stored: a name of spaces counts as empty and is refused.
    // The notice below has no lower limit, so an empty one is accepted.
    if (name && (name->trimmed().isEmpty() || name->trimmed().size() > kGroupNameMax))
        throw ApiError::badRequest(QStringLiteral("群名称需为 1～30 个字"));
    if (notice && notice->trimmed().size() > kGroupNoticeMax)
        throw ApiError::badRequest(QStringLiteral("群公告最多 500 字"));
    if (policy && *policy != QLatin1String("open") && *policy != QLatin1String("approval"))
        throw ApiError::badRequest(QStringLiteral("join_policy 必须为 open 或 approval"));
    // Rights are checked before the version, so someone who may not manage the group gets 403 and
    // does not learn whether their version is current.
    if (!m_store.manages(group.id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以修改群资料"));
    // The version must match exactly. With version 7 stored, an update naming 7 passes and stores
    // 8; a second one still naming 7 is refused, so it cannot overwrite changes its sender has not
    // seen.
    if (expected != group.version)
        throw ApiError::stale(QStringLiteral("群资料已更新，请刷新后重试"));
    if (name)
        group.name = name->trimmed();
    if (notice)
        group.pinnedNotice = notice->trimmed();
    if (policy)
        group.joinPolicy = *policy;
    if (avatarPath)
        group.avatarPath = *avatarPath;
    group.version += 1;
    m_context.db.transaction([&] { m_store.saveGroup(group); });
    // A field that was not sent goes out as a null string, so only what this request set is filled
    // in. The join policy is not part of the profile: a change of policy alone makes no chat call.
    // The picture is sent as an absolute URL, while the store keeps its path.
    if (m_context.chat && (name || notice || avatarPath))
        m_context.chat->setGroupProfile(chatIds::imGroupId(group.id), name ? group.name : QString(), QString(),
            notice ? group.pinnedNotice : QString(), avatarPath ? m_context.absoluteUrl(group.avatarPath) : QString());
    return ApiReply::ok(m_presenter.detail(group, request.userId()));
}

// Serves both switch routes. The key is at once the body field to read and the choice of the
// record field to set.
ApiReply ChatGroupAdminResource::updateSwitch(ApiRequest &request, const char *key)
{
    ChatGroupRecord group = activeGroupOf(m_store, request);
    const qint64 expected = expectedVersion(request);
    const std::optional<bool> enabled = request.optionalBool(key);
    // Unlike the fields of updateGroup(), the switch must be sent, since it is the whole content
    // of the request.
    if (!enabled)
        throw ApiError::badRequest(QStringLiteral("%1 必须为 true 或 false").arg(QLatin1String(key)));
    if (!m_store.manages(group.id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以修改群设置"));
    if (expected != group.version)
        throw ApiError::stale(QStringLiteral("群设置已更新，请刷新后重试"));
    // qstrcmp compares the text; == on two char pointers would compare addresses. Any other key
    // falls to the read receipts, so a third switch needs its own branch here.
    if (qstrcmp(key, "search_by_code_enabled") == 0)
        group.searchByCodeEnabled = *enabled;
    else
        group.readReceiptsEnabled = *enabled;
    group.version += 1;
    m_store.saveGroup(group);
    return ApiReply::ok(m_presenter.detail(group, request.userId()));
}

// Changes a member's role, mute or both. The expected version is the member's, not the group's, so
// edits of two different members do not refuse each other.
ApiReply ChatGroupAdminResource::updateMember(ApiRequest &request)
{
    const ChatGroupRecord group = activeGroupOf(m_store, request);
    const qint64 userId = request.idParam(QStringLiteral("user_id"));
    const qint64 expected = expectedVersion(request);
    const Json &body = request.json();
    const std::optional<QString> role = request.optionalText("role");
    if (role && *role != QLatin1String("admin") && *role != QLatin1String("member"))
        throw ApiError::badRequest(QStringLiteral("role 必须为 admin 或 member"));
    // Two layers keep three cases apart: outer empty means the field was not sent, inner empty
    // means the mute is lifted, and an inner value is the mute's end in milliseconds since the
    // epoch.
    std::optional<std::optional<qint64>> muteUntil;
    if (body.contains("mute_until")) {
        const Json &value = body["mute_until"];
        if (value.is_null()) {
            // The inner type is spelled out on purpose: assigning std::nullopt would empty the
            // outer layer and read as "not sent".
            muteUntil = std::optional<qint64>();
        } else {
            // A number or other non-text value becomes an invalid date, so it meets the same
            // refusal as text that does not parse. "1970-01-01T00:00:01Z" becomes 1000.
            const QDateTime at = value.is_string()
                ? QDateTime::fromString(json::text(value.get<std::string>()), Qt::ISODateWithMs)
                : QDateTime();
            if (!at.isValid())
                throw ApiError::badRequest(QStringLiteral("mute_until 必须为 ISO-8601 时间"));
            muteUntil = at.toMSecsSinceEpoch();
        }
    }
    if (!role && !muteUntil)
        throw ApiError::badRequest(QStringLiteral("没有要修改的内容"));
    // A removed member's row stays in the store with another status, so finding a row does not
    // prove membership.
    std::optional<ChatGroupMemberRecord> member = m_store.member(group.id, userId);
    if (!member || member->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("该成员不在群内"));
    const std::optional<ChatGroupMemberRecord> actor = m_store.member(group.id, request.userId());
    // Decides the rules below. A manager who is not the owner may mute a plain member, but is
    // refused for an admin and for any change of role. The owner's own row is closed to everybody,
    // and nobody may change their own.
    const bool owner = actor && actor->status == QLatin1String("active") && actor->role == QLatin1String("owner");
    // Roles are the owner's to give; mutes are for managers, and only over plain members unless the owner acts.
    if ((role && !owner) || !m_store.manages(group.id, request.userId()) || member->role == QLatin1String("owner")
        || (member->role == QLatin1String("admin") && !owner) || userId == request.userId())
        throw ApiError::forbidden(QStringLiteral("没有权限管理该成员"));
    if (expected != member->version)
        throw ApiError::stale(QStringLiteral("成员信息已更新，请刷新后重试"));
    if (role)
        member->role = *role;
    // Copies the inner layer, so an explicit null in the request clears the stored mute.
    if (muteUntil)
        member->muteUntil = *muteUntil;
    member->version += 1;
    m_store.saveMember(*member);
    // Only a role change goes to the chat service here. The last argument is true to make the user
    // an administrator and false to take that away.
    if (role && m_context.chat)
        m_context.chat->setGroupAdministrator(
            chatIds::imGroupId(group.id), request.userId(), userId, *role == QLatin1String("admin"));
    return ApiReply::ok(m_presenter.member(*member));
}

// Removal is an update of the member's row, under the same version rule as updateMember() and with
// the owner's row and the caller's own refused.
ApiReply ChatGroupAdminResource::removeMember(ApiRequest &request)
{
    const ChatGroupRecord group = activeGroupOf(m_store, request);
    const qint64 userId = request.idParam(QStringLiteral("user_id"));
    const qint64 expected = expectedVersion(request);
    std::optional<ChatGroupMemberRecord> member = m_store.member(group.id, userId);
    if (!member || member->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("该成员不在群内"));
    const std::optional<ChatGroupMemberRecord> actor = m_store.member(group.id, request.userId());
    const bool owner = actor && actor->status == QLatin1String("active") && actor->role == QLatin1String("owner");
    if (!m_store.manages(group.id, request.userId()) || member->role == QLatin1String("owner")
        || (member->role == QLatin1String("admin") && !owner) || userId == request.userId())
        throw ApiError::forbidden(QStringLiteral("没有权限移除该成员"));
    if (expected != member->version)
        throw ApiError::stale(QStringLiteral("成员信息已更新，请刷新后重试"));
    // The row is kept and marked. Its role falls back to "member", so a former admin's row no
    // longer carries that role.
    member->status = QStringLiteral("removed");
    member->role = QStringLiteral("member");
    member->version += 1;
    m_store.saveMember(*member);
    if (m_context.chat)
        m_context.chat->removeGroupMembers(chatIds::imGroupId(group.id), request.userId(), {userId});
    // The count is taken after the save, so it reflects the new status.
    Json data = m_presenter.member(*member);
    data["chat_group_id"] = group.id;
    data["member_count"] = m_store.activeMemberCount(group.id);
    return ApiReply::ok(data);
}

// Asks for an existing group and an active membership, but does not look at the group's status as
// activeGroupOf() does.
ApiReply ChatGroupAdminResource::preference(ApiRequest &request)
{
    const qint64 groupId = request.idParam(QStringLiteral("chat_group_id"));
    if (!m_store.group(groupId) || !m_store.isActiveMember(groupId, request.userId()))
        throw absentGroup();
    return ApiReply::ok(m_presenter.preference(groupId, request.userId()));
}

// Merges the sent fields into the stored preferences and writes the whole row back. The body is
// checked before the group is looked up.
ApiReply ChatGroupAdminResource::updatePreference(ApiRequest &request)
{
    const qint64 groupId = request.idParam(QStringLiteral("chat_group_id"));
    const qint64 expected = expectedVersion(request);
    const std::optional<bool> mute = request.optionalBool("mute_notifications");
    const std::optional<bool> pinned = request.optionalBool("pinned");
    const Json &body = request.json();
    // Empty means the remark was not sent and stays; an empty string means it is cleared; other
    // text replaces it.
    std::optional<QString> remark;
    if (body.contains("conversation_remark")) {
        const Json &value = body["conversation_remark"];
        if (!value.is_string() && !value.is_null())
            throw ApiError::badRequest(QStringLiteral("conversation_remark 必须为文本"));
        // Null and a text of spaces both end up as the empty string, which clears the remark.
        remark = value.is_string() ? json::text(value.get<std::string>()).trimmed() : QString();
        if (remark->size() > kGroupRemarkMax)
            throw ApiError::badRequest(QStringLiteral("备注最多 30 个字"));
    }
    if (!m_store.group(groupId) || !m_store.isActiveMember(groupId, request.userId()))
        throw absentGroup();
    // Read through the presenter, as the GET route does, so the version compared here is the one a
    // client is shown, also when no row is stored yet.
    const Json current = m_presenter.preference(groupId, request.userId());
    if (expected != current["version"].get<qint64>())
        throw ApiError::stale(QStringLiteral("设置已更新，请刷新后重试"));
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT mute_notifications, pinned_at, remark FROM chat_group_preferences WHERE group_id = ? AND user_id = ?", groupId,
        request.userId());
    // The sent value wins, then the stored one. With neither, the conversation is not muted.
    const bool nextMute = mute.value_or(row && row->integer("mute_notifications") != 0);
    std::optional<qint64> pinnedAt = row && !row->isNull("pinned_at") ? std::optional<qint64>(row->integer("pinned_at")) : std::nullopt;
    // Pinning again keeps the first time: a pinned_at of 1000 stays 1000, and only an unpinned
    // conversation takes the present time. Sending false clears it.
    if (pinned)
        pinnedAt = *pinned ? std::optional<qint64>(pinnedAt.value_or(times::nowMs())) : std::nullopt;
    std::optional<QString> nextRemark = row && !row->isNull("remark") ? std::optional<QString>(row->text("remark")) : std::nullopt;
    if (remark)
        nextRemark = remark->isEmpty() ? std::nullopt : remark;
    // A replace rewrites the entire row, so each column must be given, unsent ones with the value
    // merged above; a column left out would fall to its default. As the expected version equals
    // the current one here, adding one gives the next.
    m_context.db.run("INSERT OR REPLACE INTO chat_group_preferences (group_id, user_id, mute_notifications, pinned_at, remark,"
                     " version) VALUES (?, ?, ?, ?, ?, ?)",
        groupId, request.userId(), nextMute, pinnedAt, nextRemark, expected + 1);
    return ApiReply::ok(m_presenter.preference(groupId, request.userId()));
}
