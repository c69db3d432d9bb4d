#pragma once

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_types.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The groups of the in-process chat service with their members, roles and name cards. It keeps the membership
// rules (only admins kick, only the owner dismisses, names administrators or hands the group on, the owner never
// leaves the owner's role by a change of administrators); telling the members is the service's business.
class LocalImGroupRoster final {
public:
    struct Member {
        QString userId;
        int role = static_cast<int>(ImSdkGroupMemberRole::Member);
        QString nameCard;
    };
    struct Group {
        QString groupId;
        QString groupType;
        QString name;
        QString introduction;
        QString faceUrl;
        QList<Member> members;
    };

    [[nodiscard]] bool contains(const QString &groupId) const { return m_groups.contains(groupId); }
    [[nodiscard]] const Group *find(const QString &groupId) const;
    // The member's role, 0 for someone outside the group.
    [[nodiscard]] int role(const QString &groupId, const QString &userId) const;
    [[nodiscard]] QStringList memberIds(const QString &groupId) const;

    // Adds the group with `ownerId` as its owner and each invited member once (an invited admin stays admin,
    // anyone else is a member); returns the group as stored.
    const Group &create(Group group, const QString &ownerId, const QList<ImSdkCreateGroupMember> &invited);
    // False when the user is not a member.
    bool quit(const QString &groupId, const QString &userId);
    // The members an admin removed, none when refused.
    QStringList kick(const QString &groupId, const QString &opUserId, const QStringList &userIds);
    // Only the owner dismisses.
    bool dismiss(const QString &groupId, const QString &opUserId);
    bool setAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin);
    bool transferOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId);

private:
    QHash<QString, Group> m_groups;
};
