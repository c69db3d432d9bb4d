/*
 * Checks the in-memory roster of groups: who belongs to a group, in which role, and which changes
 * each role may make. The first test looks at how create() tidies the list of invited members. The
 * second takes one group through removal, promotion, transfer, leaving and dismissal, where each
 * step relies on the roles the earlier ones left behind.
 */
#include "platform/im/local_im_group_roster.h"

#include <gtest/gtest.h>

namespace {

// The roster takes and returns roles as plain integers, so the enum values are converted once
// here.
constexpr int kOwner = static_cast<int>(ImSdkGroupMemberRole::Owner);
constexpr int kAdmin = static_cast<int>(ImSdkGroupMemberRole::Admin);
constexpr int kMember = static_cast<int>(ImSdkGroupMemberRole::Member);

LocalImGroupRoster::Group groupNamed(const QString &id)
{
    return { id, QStringLiteral("Work"), QStringLiteral("读书会"), {}, {}, {} };
}

TEST(LocalImGroupRosterTest, ACreatedGroupListsItsOwnerFirstAndEachInvitedMemberOnce)
{
    LocalImGroupRoster roster;
    // Four invitations give three members. The owner's own entry does not lower its role to admin,
    // the second entry for "ann" is ignored so she stays admin, and "bo", invited as owner, joins
    // as a plain member because a group has one owner.
    const auto &group = roster.create(groupNamed(QStringLiteral("g1")), QStringLiteral("owner"),
        { { QStringLiteral("owner"), kAdmin }, { QStringLiteral("ann"), kAdmin }, { QStringLiteral("bo"), kOwner },
            { QStringLiteral("ann"), kMember } });
    EXPECT_EQ(roster.memberIds(QStringLiteral("g1")),
        (QStringList { QStringLiteral("owner"), QStringLiteral("ann"), QStringLiteral("bo") }));
    EXPECT_EQ(group.name, QStringLiteral("读书会"));
    EXPECT_EQ(roster.role(QStringLiteral("g1"), QStringLiteral("owner")), kOwner);
    EXPECT_EQ(roster.role(QStringLiteral("g1"), QStringLiteral("ann")), kAdmin);
    EXPECT_EQ(roster.role(QStringLiteral("g1"), QStringLiteral("bo")), kMember);
    // Role 0 stands for no membership, and an unknown group gives the same answer as an unknown
    // member.
    EXPECT_EQ(roster.role(QStringLiteral("g1"), QStringLiteral("nobody")), 0);
    EXPECT_EQ(roster.role(QStringLiteral("none"), QStringLiteral("owner")), 0);
}

TEST(LocalImGroupRosterTest, OnlyTheRolesThatMayChangeTheGroupChangeIt)
{
    LocalImGroupRoster roster;
    roster.create(groupNamed(QStringLiteral("g1")), QStringLiteral("owner"),
        { { QStringLiteral("admin"), kAdmin }, { QStringLiteral("ann"), kMember }, { QStringLiteral("bo"), kMember } });
    const QString g = QStringLiteral("g1");

    // An empty list means that nobody was removed, either because the caller's role does not allow
    // it or, as in the next check, because the target is not a member.
    EXPECT_TRUE(roster.kick(g, QStringLiteral("ann"), { QStringLiteral("bo") }).isEmpty());
    EXPECT_TRUE(roster.kick(g, QStringLiteral("admin"), { QStringLiteral("nobody") }).isEmpty());
    // Unknown ids do not make the call fail; the result names only those who were really removed.
    EXPECT_EQ(roster.kick(g, QStringLiteral("admin"), { QStringLiteral("bo"), QStringLiteral("nobody") }),
        QStringList { QStringLiteral("bo") });
    EXPECT_EQ(roster.role(g, QStringLiteral("bo")), 0);

    // An admin cannot appoint others, and the owner cannot take away its own role this way.
    EXPECT_FALSE(roster.setAdministrator(g, QStringLiteral("admin"), QStringLiteral("ann"), true));
    EXPECT_FALSE(roster.setAdministrator(g, QStringLiteral("owner"), QStringLiteral("owner"), false));
    EXPECT_TRUE(roster.setAdministrator(g, QStringLiteral("owner"), QStringLiteral("ann"), true));
    EXPECT_EQ(roster.role(g, QStringLiteral("ann")), kAdmin);

    EXPECT_FALSE(roster.transferOwner(g, QStringLiteral("admin"), QStringLiteral("ann")));
    // "bo" was removed above, so even the owner cannot hand the group to him: the new owner must
    // be a member.
    EXPECT_FALSE(roster.transferOwner(g, QStringLiteral("owner"), QStringLiteral("bo")));
    EXPECT_TRUE(roster.transferOwner(g, QStringLiteral("owner"), QStringLiteral("ann")));
    EXPECT_EQ(roster.role(g, QStringLiteral("ann")), kOwner);
    // The former owner becomes a plain member, not an admin.
    EXPECT_EQ(roster.role(g, QStringLiteral("owner")), kMember);

    EXPECT_FALSE(roster.quit(g, QStringLiteral("bo")));
    // By now "owner" is only the name of an ordinary member, so leaving does not strip the group
    // of its owner.
    EXPECT_TRUE(roster.quit(g, QStringLiteral("owner")));
    EXPECT_FALSE(roster.dismiss(g, QStringLiteral("admin")));
    // "ann" may dismiss the group because the transfer made her its owner; the admin's attempt
    // just before is refused.
    EXPECT_TRUE(roster.dismiss(g, QStringLiteral("ann")));
    EXPECT_FALSE(roster.contains(g));
}

} // namespace
