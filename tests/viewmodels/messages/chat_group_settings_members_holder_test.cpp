/*
 * Checks how the members part of the group settings treats an ordinary member's request for an
 * invite code, and how it loads the complete member list. Each test shapes the fixture's group
 * detail or the server's answers first, opens the model, runs a holder call to its end through
 * settle(), and then looks at the state and the requests. The paging test notes each members
 * request as role and cursor, so the order of the requests is checked as well as the list they
 * produce.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "viewmodels/messages/chat_group_settings_members_holder.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsMembersHolderTest : public ChatGroupSettingsFixture {
};

TEST_F(ChatGroupSettingsMembersHolderTest, AMemberSeesNoManagerRowsAndCannotCreateAnInviteCode)
{
    detail = group("member");
    open();
    // Being allowed to invite is not enough to be shown a code: mayInvite() is true for this
    // member, yet the callback below must not run.
    EXPECT_FALSE(model->state().isManager());
    EXPECT_TRUE(model->state().mayInvite());
    EXPECT_EQ(model->state().previewMembers().size(), 4);
    bool shown = false;
    settle(model->members().showInviteCode([&shown](ChatGroupDetail, ChatGroupInviteCode) -> QCoro::Task<void> {
        shown = true;
        co_return;
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_groups/302/invite_codes")), 0);
}

TEST_F(ChatGroupSettingsMembersHolderTest, AllMembersArePagedRoleByRoleToTheEndAndNotAgainOnceAllAreLoaded)
{
    // One more than the five different members the role pages hold, so the count cannot end the
    // load early and the pages have to run out.
    detail["member_count"] = 6;
    QStringList asked;
    server.on(QStringLiteral("GET"), kGroupPath + QStringLiteral("/members"), [&asked](const RecordedRequest &request) {
        const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
        const QString cursor = request.queryValue(QStringLiteral("cursor")).value_or(QString());
        asked << role + u'@' + cursor;
        if (role == u"owner")
            return FakeResponse::envelope(
                cursorPage(Json::array({ member(10002, "owner", "陈一舟") }), LastPage::NoCursor));
        // The admins' second page names the cursor already used: the paging of that role ends there.
        if (role == u"admin")
            return FakeResponse::envelope(cursorPage(
                Json::array({ cursor.isEmpty() ? member(10001, "admin", "林小雨") : member(10004, "admin", "周周") }),
                "a1"));
        // The blanks around this cursor are dropped before it is sent back: " m2 " returns as
        // member@m2.
        if (role == u"member" && cursor.isEmpty())
            return FakeResponse::envelope(cursorPage(Json::array({ member(10003, "member", "阿杰") }), " m2 "));
        if (role == u"member")
            return FakeResponse::envelope(
                cursorPage(Json::array({ member(10005, "member", "小北"), member(10001, "admin", "林小雨（新）") }),
                    LastPage::NoCursor));
        // The first load's page of every role.
        return FakeResponse::envelope(cursorPage(Json::array({ member(10006, "member", "阿南") }), LastPage::NoCursor));
    });
    open();
    ASSERT_EQ(model->state().members.size(), 3);
    asked.clear();
    settle(model->members().loadAllMembers());
    EXPECT_EQ(asked, (QStringList { QStringLiteral("owner@"), QStringLiteral("admin@"), QStringLiteral("admin@a1"),
                         QStringLiteral("member@"), QStringLiteral("member@m2") }));
    // User 10006 came only with the first load and is absent here, so the full load replaces the
    // earlier list instead of adding to it.
    QStringList names;
    for (const ChatGroupMember &shown : model->state().members)
        names << shown.nickname;
    // A member met again on a later page keeps its first place with the later record.
    EXPECT_EQ(names, (QStringList { QStringLiteral("陈一舟"), QStringLiteral("林小雨（新）"), QStringLiteral("周周"),
                         QStringLiteral("阿杰"), QStringLiteral("小北") }));

    // Once as many are loaded as the group has, nothing more is asked.
    detail["member_count"] = 5;
    // The call right after the reload may still page; requests are looked at only from the call
    // after that.
    settle(model->load());
    settle(model->members().loadAllMembers());
    asked.clear();
    settle(model->members().loadAllMembers());
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
