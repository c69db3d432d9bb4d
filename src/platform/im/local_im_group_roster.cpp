/*
 * Keeps the groups in one hash by id and answers membership questions from it. Apart from create,
 * the changing methods first ask role(), where 0 stands for an unknown group as well as for a
 * non-member, and a refusal returns false or an empty list with nothing changed. They write only
 * after that check, because m_groups[groupId] would insert an empty group for an unknown id.
 */
#include "platform/im/local_im_group_roster.h"

#include <algorithm>

namespace {

constexpr int kOwner = static_cast<int>(ImSdkGroupMemberRole::Owner);
constexpr int kAdmin = static_cast<int>(ImSdkGroupMemberRole::Admin);
constexpr int kMember = static_cast<int>(ImSdkGroupMemberRole::Member);

} // namespace

// Points into the hash, so the result holds only until the groups next change; null for an unknown
// id.
const LocalImGroupRoster::Group *LocalImGroupRoster::find(const QString &groupId) const
{
    const auto found = m_groups.constFind(groupId);
    return found == m_groups.constEnd() ? nullptr : &found.value();
}

int LocalImGroupRoster::role(const QString &groupId, const QString &userId) const
{
    if (const Group *group = find(groupId))
        for (const Member &member : group->members)
            if (member.userId == userId)
                return member.role;
    return 0;
}

QStringList LocalImGroupRoster::memberIds(const QString &groupId) const
{
    QStringList ids;
    if (const Group *group = find(groupId))
        for (const Member &member : group->members)
            ids.append(member.userId);
    return ids;
}

const LocalImGroupRoster::Group &LocalImGroupRoster::create(
    Group group, const QString &ownerId, const QList<ImSdkCreateGroupMember> &invited)
{
    // The owner goes in first, so an invitation naming the owner again is dropped as a duplicate.
    // Among repeated invitations the first counts: B as member, then B as admin, stays a member.
    group.members = { Member { ownerId, kOwner, {} } };
    for (const ImSdkCreateGroupMember &member : invited) {
        const bool listed = std::any_of(group.members.cbegin(), group.members.cend(),
            [&](const Member &existing) { return existing.userId == member.userId; });
        if (listed)
            continue;
        // An invitation asking for the owner's role yields a plain member, so the group starts
        // with one owner.
        group.members.append({ member.userId, member.role == kAdmin ? kAdmin : kMember, {} });
    }
    // Inserting under an id already in use replaces that group, members included.
    return m_groups.insert(group.groupId, group).value();
}

bool LocalImGroupRoster::quit(const QString &groupId, const QString &userId)
{
    if (role(groupId, userId) == 0)
        return false;
    auto &members = m_groups[groupId].members;
    members.erase(std::remove_if(members.begin(), members.end(), [&](const Member &m) { return m.userId == userId; }),
        members.end());
    return true;
}

QStringList LocalImGroupRoster::kick(const QString &groupId, const QString &opUserId, const QStringList &userIds)
{
    if (role(groupId, opUserId) < kAdmin)
        return {};
    QStringList kicked;
    for (const QString &id : userIds)
        if (id != opUserId && role(groupId, id) != 0)
            kicked.append(id);
    if (kicked.isEmpty())
        return {};
    auto &members = m_groups[groupId].members;
    members.erase(std::remove_if(members.begin(), members.end(),
                      [&](const Member &m) { return userIds.contains(m.userId); }),
        members.end());
    return kicked;
}

bool LocalImGroupRoster::dismiss(const QString &groupId, const QString &opUserId)
{
    if (role(groupId, opUserId) != kOwner)
        return false;
    m_groups.remove(groupId);
    return true;
}

// Giving a member the role they already have still returns true; false means refused.
bool LocalImGroupRoster::setAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin)
{
    const int memberRole = role(groupId, userId);
    if (role(groupId, opUserId) != kOwner || memberRole == 0 || memberRole == kOwner)
        return false;
    for (Member &member : m_groups[groupId].members)
        if (member.userId == userId)
            member.role = admin ? kAdmin : kMember;
    return true;
}

bool LocalImGroupRoster::transferOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId)
{
    if (role(groupId, opUserId) != kOwner || role(groupId, newOwnerId) == 0 || opUserId == newOwnerId)
        return false;
    // The former owner becomes a plain member, not an administrator.
    for (Member &member : m_groups[groupId].members) {
        if (member.userId == opUserId)
            member.role = kMember;
        if (member.userId == newOwnerId)
            member.role = kOwner;
    }
    return true;
}
