/*
 * Changes groups in the store and notifies the people concerned. An operation loads the group,
 * checks the roles, edits the members or profile, saves, and then pushes. pushToGroup reads the
 * saved member list, so the save decides who hears the change; people just removed must be named
 * separately, and dismissal has to push before it deletes. New members are announced by a tips
 * message imported into the group's thread, other changes by pushes alone.
 */
#include "chat/chat_service.h"

#include "chat/chat_store.h"

#include <QRandomGenerator>

#include <algorithm>

// ChatService's groups: creation, members, roles and profile. Members hear each change through their group
// listeners; a group's first message is a tips notice of who was invited, and so is every later invitation.

Json ChatService::groupTips(int type, const QString &groupId, const QString &opUserId, const QStringList &userIds) const
{
    // Starts as an array so that a notice without members carries an empty list, not null. Names
    // are read when the notice is built, and name cards come from the store, so the group must be
    // saved first.
    Json members = Json::array();
    for (const auto &id : userIds)
        members.push_back(memberInfo(id, groupId));
    // An empty operator id becomes null, as in the notice addMembers posts.
    return Json{{"elem_type", chatCode::kElemGroupTips}, {"tips_type", type}, {"tips_group_id", json::utf8(groupId)},
        {"tips_op_member", opUserId.isEmpty() ? Json(nullptr) : memberInfo(opUserId, groupId)},
        {"tips_member_list", members}, {"tips_change_list", Json::array()}};
}

QStringList ChatService::groupMemberIds(const QString &groupId) const
{
    const auto group = m_store.group(groupId);
    return group ? group->memberIds() : QStringList();
}

// Recipients are the members saved in the store plus extra, which is for people who no longer
// belong but must still hear. Duplicates are removed so that nobody hears the same change twice.
void ChatService::pushToGroup(const QString &groupId, const QString &op, const Json &data, const QStringList &extra)
{
    QStringList ids = groupMemberIds(groupId) + extra;
    ids.removeDuplicates();
    for (const auto &id : ids)
        push(id, op, data);
}

namespace {

// The ids the service hands out itself ("@TGS#" + the platform's group id, "@TGS#_" + random hex).
const QString kServiceGroupIdPrefix = QStringLiteral("@TGS#");

// A group id a creator chose: printable ASCII without spaces, at most kMaxGroupIdBytes.
bool isWellFormedGroupId(const QString &id)
{
    if (id.isEmpty() || id.size() > chatCode::kMaxGroupIdBytes)
        return false;
    // Accepts "!" (0x21) to "~" (0x7e), so a space or any non-ASCII character fails. Because only
    // ASCII passes, the length in characters compared above equals the length in bytes.
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

} // namespace

// Nothing is written until every check has passed, so a refusal leaves no partial group behind.
// One unknown or unwilling member refuses the whole request.
ChatResult ChatService::createGroup(const QString &creator, const ChatGroupRequest &request)
{
    if (request.groupType.trimmed().isEmpty() || request.name.trimmed().isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("group type and name are required"));
    // The platform's own groups (no creator) come with their ids; a user's id is checked before anything else.
    QString groupId = request.groupId.trimmed();
    if (!creator.isEmpty() && !groupId.isEmpty() && !isWellFormedGroupId(groupId))
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("group id is not well-formed"));
    // Three cases: no id, an id in use, and an id with the service's prefix, which needs a
    // reservation when a user asks for it. Use is checked before reservation, so an existing group
    // is reported as in use even to the user it was reserved for.
    if (groupId.isEmpty()) {
        // Eight hex digits padded with zeros, so 0xab gives "@TGS#_000000ab". The draw is repeated
        // while the id is taken.
        do
            groupId = QStringLiteral("@TGS#_%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        while (m_store.groupExists(groupId));
    } else if (m_store.groupExists(groupId)) {
        return ChatResult::failure(chatCode::kGroupIdInUse, QStringLiteral("group id in use"));
    } else if (!creator.isEmpty() && groupId.startsWith(kServiceGroupIdPrefix)
        && !(m_reservationCheck && m_reservationCheck(groupId, creator, request.introduction))) {
        // Taken by a user, such an id would keep the platform from creating its group of that number.
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("group id prefix is the service's"));
    }
    ChatGroup group{groupId, request.groupType, request.name, request.introduction, {}, request.faceUrl, {}};
    if (!creator.isEmpty()) {
        if (!m_store.account(creator))
            return ChatResult::failure(chatCode::kAccountNotFound, QStringLiteral("account not found"));
        // The creator goes in first, which makes any owner listed in the request an ordinary
        // member below.
        group.members.append({creator, chatCode::kRoleOwner, {}});
    }
    for (const auto &member : request.members) {
        if (!m_store.account(member.userId))
            return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("unknown member"));
        // A user puts into a group only those who agreed to be with them (the platform's own groups are its own).
        if (!creator.isEmpty() && member.userId != creator && m_memberConsent && !m_memberConsent(creator, member.userId))
            return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("member may not be added unasked"));
        // Skips repeated users and a creator who also appears in the list; the first entry for a
        // user wins.
        if (group.roleOf(member.userId) != 0)
            continue;
        const bool ownerTaken = std::any_of(group.members.cbegin(), group.members.cend(),
            [](const ChatGroupMember &m) { return m.role == chatCode::kRoleOwner; });
        // Any role but administrator or first owner falls back to plain member, so a group has at
        // most one owner. Creator 10001 with 10002 listed as owner and 10003 as administrator ends
        // as owner, member and administrator.
        int role = member.role == chatCode::kRoleAdmin ? chatCode::kRoleAdmin : chatCode::kRoleMember;
        if (member.role == chatCode::kRoleOwner && !ownerTaken)
            role = chatCode::kRoleOwner;
        group.members.append({member.userId, role, member.nameCard});
    }
    QString owner;
    QStringList invited;
    for (const auto &member : std::as_const(group.members)) {
        if (member.role == chatCode::kRoleOwner && owner.isEmpty())
            owner = member.userId;
        else
            invited.append(member.userId);
    }
    // Only a group without a creator can get here, when none of its listed members is marked as
    // owner.
    if (owner.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("a group needs an owner"));
    // Saved before the invitation is built and imported, because groupTips reads the members' name
    // cards from the store.
    m_store.saveGroup(group);
    import(owner, {}, groupId, groupTips(chatCode::kTipsInvite, groupId, owner, invited), nowMs(), true);
    // Told only after the group is saved. A generated id has the same prefix, so this runs for
    // user groups without a chosen id as well.
    if (!creator.isEmpty() && groupId.startsWith(kServiceGroupIdPrefix) && m_reservationClaimed)
        m_reservationClaimed(groupId, creator);
    return ChatResult::success(json::utf8(groupId));
}

// Takes no operator, so whether the addition is allowed is for the caller to decide. One unknown
// id refuses the whole list before any member is added.
bool ChatService::addMembers(const QString &groupId, const QStringList &userIds)
{
    auto group = m_store.group(groupId);
    if (!group)
        return false;
    QStringList added;
    for (const auto &id : userIds) {
        if (!m_store.account(id))
            return false;
        // Existing members and repeats are passed over, so the notice names only those who are
        // new.
        if (group->roleOf(id) == 0 && !added.contains(id))
            added.append(id);
    }
    for (const auto &id : std::as_const(added))
        group->members.append({id, chatCode::kRoleMember, {}});
    // Nobody new counts as success, but without a save or a notice.
    if (added.isEmpty())
        return true;
    m_store.saveGroup(*group);
    // The notice is sent in the owner's name; if no member holds that role, the first new member
    // stands in as its sender.
    QString owner;
    for (const auto &member : std::as_const(group->members))
        if (member.role == chatCode::kRoleOwner)
            owner = member.userId;
    import(owner.isEmpty() ? added.first() : owner, {}, groupId, groupTips(chatCode::kTipsJoin, groupId, {}, added), nowMs(),
        true);
    return true;
}

bool ChatService::quitGroup(const QString &groupId, const QString &userId)
{
    auto group = m_store.group(groupId);
    if (!group || group->roleOf(userId) == 0)
        return false;
    // Taken while the user is still a member, because the name card belongs to the membership
    // about to be removed.
    const Json leaver = memberInfo(userId, groupId);
    group->members.erase(std::remove_if(group->members.begin(), group->members.end(),
                             [&](const ChatGroupMember &m) { return m.userId == userId; }),
        group->members.end());
    m_store.saveGroup(*group);
    // The user is no longer in the saved list, so they get a push of their own; memberLeave then
    // reaches only those who remain.
    push(userId, QStringLiteral("quitFromGroup"), Json{{"group_id", json::utf8(groupId)}});
    pushToGroup(groupId, QStringLiteral("memberLeave"), Json{{"group_id", json::utf8(groupId)}, {"member", leaver}});
    return true;
}

bool ChatService::kickMembers(const QString &groupId, const QString &opUserId, const QStringList &userIds)
{
    auto group = m_store.group(groupId);
    // Roles are compared as numbers, which needs 0 for outsiders to be the lowest, then member,
    // administrator and owner. This line refuses everyone below administrator.
    if (!group || group->roleOf(opUserId) < chatCode::kRoleAdmin)
        return false;
    Json kicked = Json::array();
    QStringList kickedIds;
    // Only members of a strictly lower role can be removed: an administrator removes plain
    // members, the owner also administrators. Others in the list are skipped, and the call fails
    // only if nobody is left to remove.
    for (const auto &id : userIds)
        if (id != opUserId && group->roleOf(id) != 0 && group->roleOf(id) < group->roleOf(opUserId)) {
            kicked.push_back(memberInfo(id, groupId));
            kickedIds.append(id);
        }
    if (kickedIds.isEmpty())
        return false;
    const Json op = memberInfo(opUserId, groupId);
    group->members.erase(std::remove_if(group->members.begin(), group->members.end(),
                             [&](const ChatGroupMember &m) { return kickedIds.contains(m.userId); }),
        group->members.end());
    m_store.saveGroup(*group);
    // The kicked are gone from the saved list, so they are passed as extra to hear about it too.
    pushToGroup(groupId, QStringLiteral("memberKicked"),
        Json{{"group_id", json::utf8(groupId)}, {"op_user", op}, {"members", kicked}}, kickedIds);
    return true;
}

bool ChatService::dismissGroup(const QString &groupId, const QString &opUserId)
{
    if (m_store.roleOf(groupId, opUserId) != chatCode::kRoleOwner)
        return false;
    // Must come before the deletion, since pushToGroup takes its recipients from the stored group
    // and would find nobody afterwards.
    pushToGroup(groupId, QStringLiteral("groupDismissed"),
        Json{{"group_id", json::utf8(groupId)}, {"op_user", memberInfo(opUserId, groupId)}});
    m_store.deleteGroup(groupId);
    return true;
}

bool ChatService::setAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin)
{
    // Only the owner may do this, and only to another member. Refusing the owner as target keeps
    // them from demoting themselves and leaving the group without an owner.
    auto group = m_store.group(groupId);
    if (!group || group->roleOf(opUserId) != chatCode::kRoleOwner || group->roleOf(userId) == 0
        || group->roleOf(userId) == chatCode::kRoleOwner)
        return false;
    for (auto &member : group->members)
        if (member.userId == userId)
            member.role = admin ? chatCode::kRoleAdmin : chatCode::kRoleMember;
    m_store.saveGroup(*group);
    // Pushed even if the member already had the role, so listeners may hear a grant that changes
    // nothing.
    pushToGroup(groupId, admin ? QStringLiteral("grantAdministrator") : QStringLiteral("revokeAdministrator"),
        Json{{"group_id", json::utf8(groupId)}, {"op_user", memberInfo(opUserId, groupId)},
            {"members", Json::array({memberInfo(userId, groupId)})}});
    return true;
}

bool ChatService::transferOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId)
{
    auto group = m_store.group(groupId);
    // A transfer to oneself is refused, since it would only announce a change that did not happen.
    if (!group || group->roleOf(opUserId) != chatCode::kRoleOwner || group->roleOf(newOwnerId) == 0 || opUserId == newOwnerId)
        return false;
    // Both roles change before the single save, so the store never holds two owners or none. The
    // former owner becomes a plain member, not an administrator.
    for (auto &member : group->members) {
        if (member.userId == opUserId)
            member.role = chatCode::kRoleMember;
        if (member.userId == newOwnerId)
            member.role = chatCode::kRoleOwner;
    }
    m_store.saveGroup(*group);
    pushToGroup(groupId, QStringLiteral("groupInfoChanged"),
        Json{{"group_id", json::utf8(groupId)},
            {"changes", Json::array({Json{{"change_type", chatCode::kChangeOwner}, {"change_value", json::utf8(newOwnerId)}}})}});
    return true;
}

bool ChatService::setGroupProfile(const QString &groupId, const QString &name, const QString &introduction,
    const QString &notification, const QString &faceUrl)
{
    auto group = m_store.group(groupId);
    if (!group)
        return false;
    Json changes = Json::array();
    // A null value means leave the field alone, while an empty but non-null string clears it.
    // Passing only a new name therefore records one change and keeps the other three fields.
    const auto apply = [&changes](QString &field, const QString &value, int type) {
        if (value.isNull() || field == value)
            return;
        field = value;
        changes.push_back(Json{{"change_type", type}, {"change_value", json::utf8(value)}});
    };
    apply(group->name, name, chatCode::kChangeName);
    apply(group->introduction, introduction, chatCode::kChangeIntroduction);
    apply(group->notification, notification, chatCode::kChangeNotification);
    apply(group->faceUrl, faceUrl, chatCode::kChangeFace);
    // Nothing different counts as success, without a save or a push.
    if (changes.empty())
        return true;
    m_store.saveGroup(*group);
    pushToGroup(groupId, QStringLiteral("groupInfoChanged"), Json{{"group_id", json::utf8(groupId)}, {"changes", changes}});
    // The conversation list shows the group's name and face, so each member's entry is sent again.
    // Unread counts have not moved, and passing the current total avoids a total push; a member
    // without this conversation hears nothing here.
    for (const auto &member : group->memberIds())
        pushConversation(member, QStringLiteral("group_") + groupId, false, m_store.totalUnread(member));
    return true;
}
