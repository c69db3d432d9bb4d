/*
 * Answers the settings page's questions about a group from its stored detail and member list, and
 * brings member lists into display order. The predicates are worked out on each call, so they
 * follow the detail stored last and are false without one. mergeChatGroupMemberPages first drops
 * repeated user ids and then sorts by role. previewMembers depends on that order, since it only
 * cuts off the front of the list.
 */
#include "viewmodels/messages/chat_group_settings_state.h"

#include <QHash>

namespace {

constexpr int kPreviewWithInvite = 7;
constexpr int kPreviewWithoutInvite = 8;

} // namespace

bool ChatGroupSettingsState::isOwner() const
{
    return detail && detail->role == u"owner";
}

bool ChatGroupSettingsState::isManager() const
{
    return detail && detail->canManageMembers();
}

bool ChatGroupSettingsState::mayInvite() const
{
    return detail && detail->status == u"active" && detail->membershipStatus == u"active"
        && (detail->role == u"owner" || detail->role == u"admin" || detail->role == u"member");
}

bool ChatGroupSettingsState::isActive() const
{
    return detail && detail->status == u"active" && detail->membershipStatus == u"active";
}

QString ChatGroupSettingsState::imGroupId() const
{
    return detail ? detail->providerGroupId.value_or(QString()).trimmed() : QString();
}

QList<ChatGroupMember> ChatGroupSettingsState::previewMembers() const
{
    // With 10 members, a viewer who may invite gets the first 7 and anyone else the first 8; a
    // shorter list comes back whole.
    return members.mid(0, mayInvite() ? kPreviewWithInvite : kPreviewWithoutInvite);
}

std::optional<ChatGroupMember> ChatGroupSettingsState::firstOwner() const
{
    for (const ChatGroupMember &member : members) {
        if (member.role == u"owner")
            return member;
    }
    return std::nullopt;
}

QList<ChatGroupMember> ChatGroupSettingsState::admins() const
{
    QList<ChatGroupMember> found;
    for (const ChatGroupMember &member : members) {
        if (member.role == u"admin")
            found.append(member);
    }
    return found;
}

QList<ChatGroupMember> chatGroupMembersForDisplay(const QList<ChatGroupMember> &members)
{
    QList<ChatGroupMember> owners;
    QList<ChatGroupMember> admins;
    QList<ChatGroupMember> others;
    for (const ChatGroupMember &member : members) {
        if (member.role == u"owner")
            owners.append(member);
        else if (member.role == u"admin")
            admins.append(member);
        else
            others.append(member);
    }
    return owners + admins + others;
}

QList<ChatGroupMember> mergeChatGroupMembersById(const QList<ChatGroupMember> &members)
{
    QList<ChatGroupMember> merged;
    QHash<qint64, qsizetype> positions;
    for (const ChatGroupMember &member : members) {
        const auto found = positions.constFind(member.userId);
        if (found != positions.constEnd()) {
            // Replacing in place keeps the stored positions valid: ids 5, 9, 5 give two entries,
            // with the third record at index 0.
            merged[*found] = member;
        } else {
            positions.insert(member.userId, merged.size());
            merged.append(member);
        }
    }
    return merged;
}

QList<ChatGroupMember> mergeChatGroupMemberPages(
    const QList<ChatGroupMember> &admins, const QList<ChatGroupMember> &owners, const QList<ChatGroupMember> &members)
{
    // The order of the sum decides who wins: a user on the admin page and the members page ends up
    // with the members page's record. Sorting comes last because that record's role decides the
    // place.
    return chatGroupMembersForDisplay(mergeChatGroupMembersById(admins + owners + members));
}
