/*
 * Parses a dashboard of manager delegations. The dashboard walks "items" and lets
 * CreatorManagerDelegation::fromJson build each entry, keeping the reply's order, then reads the
 * quota beside them.
 */
#include "api/mine/creator_manager_dashboard.h"

#include "utils/json_read.h"

CreatorManagerDelegation CreatorManagerDelegation::fromJson(const Json &json)
{
    CreatorManagerDelegation delegation;
    delegation.id = JsonRead::lenientIntRefusingFloats(json, "id");
    delegation.creatorId = JsonRead::lenientIntRefusingFloats(json, "creator_id");
    // The member's own initializer serves as the fallback, so the default text is kept in the
    // header alone; the nickname and status below work the same way.
    delegation.creatorName = JsonRead::lenientText(json, "creator_name", delegation.creatorName);
    delegation.managerUserId = JsonRead::lenientIntRefusingFloats(json, "manager_user_id");
    delegation.managerNickname = JsonRead::lenientText(json, "manager_nickname", delegation.managerNickname);
    delegation.managerAvatarUrl = JsonRead::optionalText(json, "manager_avatar_url");
    delegation.status = JsonRead::lenientText(json, "status", delegation.status);
    delegation.version = JsonRead::lenientIntRefusingFloats(json, "version");
    delegation.expiresAt = JsonRead::lenientInstant(json, "expires_at");
    return delegation;
}

CreatorManagerDashboard CreatorManagerDashboard::fromJson(const Json &json)
{
    CreatorManagerDashboard dashboard;
    for (const Json &item : JsonRead::lenientObjectList(json, "items"))
        dashboard.items.append(CreatorManagerDelegation::fromJson(item));
    // The fallback 3 repeats the initializer of maxManagers; change both together, or a parsed
    // dashboard and a default one will disagree on the quota.
    dashboard.maxManagers = JsonRead::lenientIntRefusingFloats(json, "max_managers", 3);
    return dashboard;
}
