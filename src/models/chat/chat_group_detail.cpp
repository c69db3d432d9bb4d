#include "models/chat/chat_group_detail.h"

#include "models/chat/chat_group_json.h"
#include "utils/json_read.h"

ChatGroupDetail ChatGroupDetail::fromJson(const Json &object)
{
    using namespace ChatGroupJson;
    const Json membership = JsonRead::lenientObject(object, "membership");
    const Json dissolution = JsonRead::lenientObject(object, "dissolution");
    ChatGroupDetail detail;
    detail.id = integer(object, "id");
    detail.memberCount = integer(object, "member_count");
    detail.name = displayName(object, detail.memberCount);
    detail.description = text(object, "description");
    detail.status = text(object, "status", QStringLiteral("active"));
    detail.joinPolicy = text(object, "join_policy", QStringLiteral("open"));
    detail.pinnedNotice = text(object, "pinned_notice");
    detail.providerGroupId = stringOrNull(object, "provider_group_id");
    detail.syncStatus = text(object, "sync_status", QStringLiteral("unknown"));
    detail.canEnterChat = trueOnly(object, "can_enter_chat");
    detail.role = text(membership, "role", QStringLiteral("member"));
    detail.membershipStatus = text(membership, "status", QStringLiteral("none"));
    detail.avatarUrl = text(object, "avatar_url");
    const qint64 limit = integer(object, "member_limit");
    detail.memberLimit = limit < 1 ? 20 : limit;
    detail.providerSyncStatus = text(membership, "provider_sync_status", QStringLiteral("pending"));
    detail.muteUntil = time(membership, "mute_until");
    detail.version = integer(object, "version");
    detail.dissolutionConfirmationToken = stringOrNull(dissolution, "confirmation_token");
    detail.clientCreationPending = trueOnly(object, "client_creation_pending");
    detail.groupCode = stringOrNull(object, "group_code").value_or(QString());
    detail.groupHandle = stringOrNull(object, "group_handle");
    detail.searchByCodeEnabled = trueOrOne(object, "search_by_code_enabled");
    const Json *receipts = JsonRead::find(object, "read_receipts_enabled");
    detail.readReceiptsEnabled = !receipts || receipts->is_null() || trueOrOne(object, "read_receipts_enabled");
    return detail;
}

bool ChatGroupDetail::isActive() const
{
    return status == u"active";
}

bool ChatGroupDetail::isJoined() const
{
    return membershipStatus == u"active";
}

bool ChatGroupDetail::isPending() const
{
    return membershipStatus == u"pending";
}

bool ChatGroupDetail::canJoin() const
{
    return isActive() && !isJoined() && !isPending();
}

bool ChatGroupDetail::canCancelOrLeave() const
{
    return isPending() || (isJoined() && role != u"owner");
}

bool ChatGroupDetail::canManageMembers() const
{
    return isActive() && isJoined() && (role == u"owner" || role == u"admin");
}

bool ChatGroupDetail::isViewerMutedAt(Instant time) const
{
    return muteUntil && *muteUntil > time;
}
