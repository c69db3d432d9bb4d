/*
 * Turns a group answer into one flat record and answers what the viewer may do with it. Group
 * values come from the top-level object, while the viewer's role, membership state and mute come
 * from the nested "membership" object, which keeps the two "status" keys apart. The permission
 * checks combine the simpler state checks, and these compare the stored strings anew on each call.
 */
#include "models/chat/chat_group_detail.h"

#include "models/chat/chat_group_display_name.h"
#include "utils/json_read.h"

ChatGroupDetail ChatGroupDetail::fromJson(const Json &object)
{
    const Json membership = JsonRead::lenientObject(object, "membership");
    const Json dissolution = JsonRead::lenientObject(object, "dissolution");
    ChatGroupDetail detail;
    detail.id = JsonRead::lenientParsedInt(object, "id");
    detail.memberCount = JsonRead::lenientParsedInt(object, "member_count");
    // Must follow the reading of memberCount, because a generated name is rewritten with that
    // count.
    detail.name = chatGroupDisplayName(object, detail.memberCount);
    detail.description = JsonRead::lenientText(object, "description");
    detail.status = JsonRead::lenientText(object, "status", QStringLiteral("active"));
    detail.joinPolicy = JsonRead::lenientText(object, "join_policy", QStringLiteral("open"));
    detail.pinnedNotice = JsonRead::lenientText(object, "pinned_notice");
    detail.providerGroupId = JsonRead::nonEmptyText(object, "provider_group_id");
    detail.syncStatus = JsonRead::lenientText(object, "sync_status", QStringLiteral("unknown"));
    detail.canEnterChat = JsonRead::lenientTrueOnly(object, "can_enter_chat");
    detail.role = JsonRead::lenientText(membership, "role", QStringLiteral("member"));
    detail.membershipStatus = JsonRead::lenientText(membership, "status", QStringLiteral("none"));
    detail.avatarUrl = JsonRead::lenientText(object, "avatar_url");
    const qint64 limit = JsonRead::lenientParsedInt(object, "member_limit");
    // A limit below 1 becomes 20: 0 and -5 both give 20, while 1 stays 1.
    detail.memberLimit = limit < 1 ? 20 : limit;
    detail.providerSyncStatus = JsonRead::lenientText(membership, "provider_sync_status", QStringLiteral("pending"));
    detail.muteUntil = JsonRead::lenientInstant(membership, "mute_until");
    detail.version = JsonRead::lenientParsedInt(object, "version");
    detail.dissolutionConfirmationToken = JsonRead::nonEmptyText(dissolution, "confirmation_token");
    detail.clientCreationPending = JsonRead::lenientTrueOnly(object, "client_creation_pending");
    detail.groupCode = JsonRead::nonEmptyText(object, "group_code").value_or(QString());
    detail.groupHandle = JsonRead::nonEmptyText(object, "group_handle");
    detail.searchByCodeEnabled = JsonRead::lenientTrueOrOne(object, "search_by_code_enabled");
    const Json *receipts = JsonRead::find(object, "read_receipts_enabled");
    // Absent or null means enabled, so the key is looked up before its value is judged. A value
    // that is present is left to lenientTrueOrOne.
    detail.readReceiptsEnabled = !receipts || receipts->is_null() || JsonRead::lenientTrueOrOne(object, "read_receipts_enabled");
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
    // A membership status other than "active" or "pending", such as the default "none", allows
    // joining while the group is active.
    return isActive() && !isJoined() && !isPending();
}

bool ChatGroupDetail::canCancelOrLeave() const
{
    // A pending request can be withdrawn whatever the role. After joining, "owner" is the one role
    // that cannot leave.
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
