/*
 * Creates groups and changes their rosters for the platform: quitting, kicking, dismissing,
 * administrators and ownership. The management calls check roles first and return false without
 * changing or announcing anything when the check fails. Clients are told through notifyGroup,
 * which reads the roster at the moment it is called, so whether the roster is edited before or
 * after that call decides who hears of the change. Creation is announced differently, by a tips
 * message that passes through store and fanOut like a chat message.
 */
#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"

// Builds the roster in a local Group and inserts it only after the whole member list has been
// accepted, so a refused call leaves no half-made group in m_groups.
ImSdkResult<QString> LocalImService::createGroup(const QString &userId, const ImSdkCreateGroupParams &params)
{
    if (params.groupType.trimmed().isEmpty() || params.groupName.trimmed().isEmpty())
        return {ImSdkCode::kInvalidParameters, QStringLiteral("group type and name are required"), {}};
    // The counter is shared with message ids, so generated group ids are unique but not
    // consecutive: with m_counter at 41 the group becomes "@LG#42". An id chosen by the caller is
    // used as given.
    const QString groupId = params.groupId.isEmpty() ? QStringLiteral("@LG#%1").arg(++m_counter) : params.groupId;
    if (m_groups.contains(groupId))
        return {ImSdkCode::kGroupIdInUse, QStringLiteral("group id in use"), {}};
    Group group{groupId, params.groupType, params.groupName, params.introduction, params.faceUrl.value_or(QString()), {}};
    group.members.append({userId, static_cast<int>(ImSdkGroupMemberRole::Owner), {}});
    QList<ImSdkGroupMemberInfo> invited;
    for (const auto &member : params.memberList) {
        if (!m_accounts.contains(member.userId))
            return {ImSdkCode::kInvalidParameters, QStringLiteral("unknown member"), {}};
        if (member.userId == userId || groupRole(groupId, member.userId) != 0)
            continue;
        // A user named twice in memberList is added once, with the role of the first entry.
        bool listed = false;
        for (const auto &existing : std::as_const(group.members))
            listed = listed || existing.userId == member.userId;
        if (listed)
            continue;
        // Admin is the one requested role that is kept. Any other value, Owner included, becomes
        // Member, which leaves the creator as the single owner.
        const int role = member.role == static_cast<int>(ImSdkGroupMemberRole::Admin) ? member.role
                                                                                      : static_cast<int>(ImSdkGroupMemberRole::Member);
        group.members.append({member.userId, role, {}});
    }
    m_groups.insert(groupId, group);
    // Has to follow the insert, because memberInfo looks for the name card in the stored roster.
    for (const auto &member : std::as_const(group.members))
        if (member.userId != userId)
            invited.append(memberInfo(member.userId, groupId));
    // The members learn of the group from its first message, a tips notice of who was invited.
    ImSdkMessage tips;
    tips.groupId = groupId;
    tips.elemType = static_cast<int>(ImSdkElemType::GroupTips);
    tips.groupTipsElem = ImSdkGroupTipsElem{static_cast<int>(ImSdkGroupTipsType::Invite), groupId, memberInfo(userId, groupId), invited, {}};
    // fanOut takes its recipients from the roster, so the group must already be in m_groups. Each
    // invited member gains one unread; the creator gets the conversation without one.
    const auto &stored = store(tips, userId);
    fanOut(stored, userId, true);
    return {0, {}, groupId};
}

// Gives an empty list for an unknown group, in roster order otherwise.
QStringList LocalImService::groupMemberIds(const QString &groupId) const
{
    QStringList ids;
    if (const auto *group = findGroup(groupId))
        for (const auto &member : group->members)
            ids.append(member.userId);
    return ids;
}

// `extra` names users who should hear the news although they are no longer on the roster. Someone
// on both lists is called once.
void LocalImService::notifyGroup(const QString &groupId, const std::function<void(LocalImSdk &)> &fn, const QStringList &extra)
{
    QStringList ids = groupMemberIds(groupId) + extra;
    ids.removeDuplicates();
    for (const auto &id : ids)
        post(id, fn);
}

bool LocalImService::quitGroup(const QString &groupId, const QString &userId)
{
    if (groupRole(groupId, userId) == 0)
        return false;
    auto &members = m_groups[groupId].members;
    members.erase(std::remove_if(members.begin(), members.end(), [&](const GroupMember &m) { return m.userId == userId; }), members.end());
    // No group id is passed since the leaver is already off the roster, so the name card stays
    // empty.
    const ImSdkGroupMemberInfo leaver = memberInfo(userId);
    post(userId, [groupId](LocalImSdk &sdk) { sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onQuitFromGroup(groupId); }); });
    // The leaver is gone from the roster here, so this reaches only those who remain; the leaver
    // gets onQuitFromGroup instead.
    notifyGroup(groupId, [groupId, leaver](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onMemberLeave(groupId, leaver); });
    });
    return true;
}

bool LocalImService::kickGroupMembers(const QString &groupId, const QString &opUserId, const QStringList &userIds)
{
    // The comparison relies on role values rising with rank, so that the owner passes as well as
    // an administrator.
    if (groupRole(groupId, opUserId) < static_cast<int>(ImSdkGroupMemberRole::Admin))
        return false;
    // Collected before the erase: afterwards groupRole would give 0 for these users and their name
    // cards would be gone.
    QList<ImSdkGroupMemberInfo> kicked;
    auto &members = m_groups[groupId].members;
    for (const auto &id : userIds)
        if (id != opUserId && groupRole(groupId, id) != 0)
            kicked.append(memberInfo(id, groupId));
    if (kicked.isEmpty())
        return false;
    members.erase(std::remove_if(members.begin(), members.end(), [&](const GroupMember &m) { return userIds.contains(m.userId); }),
        members.end());
    const ImSdkGroupMemberInfo op = memberInfo(opUserId, groupId);
    // The kicked users have left the roster by now, so they are passed as `extra` to hear of it
    // too.
    notifyGroup(groupId, [groupId, op, kicked](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onMemberKicked(groupId, op, kicked); });
    }, userIds);
    return true;
}

bool LocalImService::dismissGroup(const QString &groupId, const QString &opUserId)
{
    if (groupRole(groupId, opUserId) != static_cast<int>(ImSdkGroupMemberRole::Owner))
        return false;
    const ImSdkGroupMemberInfo op = memberInfo(opUserId, groupId);
    // Must come before the removal, since an unknown group has no members to notify.
    notifyGroup(groupId, [groupId, op](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onGroupDismissed(groupId, op); });
    });
    m_groups.remove(groupId);
    return true;
}

bool LocalImService::setGroupAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin)
{
    // The target must be a member other than the owner, whose role changes only through
    // transferGroupOwner. Granting a role the member already holds succeeds and is announced
    // again.
    const int memberRole = groupRole(groupId, userId);
    if (groupRole(groupId, opUserId) != static_cast<int>(ImSdkGroupMemberRole::Owner) || memberRole == 0
        || memberRole == static_cast<int>(ImSdkGroupMemberRole::Owner))
        return false;
    for (auto &member : m_groups[groupId].members)
        if (member.userId == userId)
            member.role = static_cast<int>(admin ? ImSdkGroupMemberRole::Admin : ImSdkGroupMemberRole::Member);
    const ImSdkGroupMemberInfo op = memberInfo(opUserId, groupId);
    const QList<ImSdkGroupMemberInfo> changed{memberInfo(userId, groupId)};
    notifyGroup(groupId, [groupId, op, changed, admin](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) {
            if (admin)
                l.onGrantAdministrator(groupId, op, changed);
            else
                l.onRevokeAdministrator(groupId, op, changed);
        });
    });
    return true;
}

bool LocalImService::transferGroupOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId)
{
    if (groupRole(groupId, opUserId) != static_cast<int>(ImSdkGroupMemberRole::Owner) || groupRole(groupId, newOwnerId) == 0
        || opUserId == newOwnerId)
        return false;
    // Both roles change in one pass, so the group keeps exactly one owner. The former owner drops
    // to plain Member, not to Admin.
    for (auto &member : m_groups[groupId].members) {
        if (member.userId == opUserId)
            member.role = static_cast<int>(ImSdkGroupMemberRole::Member);
        if (member.userId == newOwnerId)
            member.role = static_cast<int>(ImSdkGroupMemberRole::Owner);
    }
    const QList<ImSdkGroupChangeInfo> changes{{kImSdkGroupChangeOwner, newOwnerId}};
    notifyGroup(groupId, [groupId, changes](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onGroupInfoChanged(groupId, changes); });
    });
    return true;
}
