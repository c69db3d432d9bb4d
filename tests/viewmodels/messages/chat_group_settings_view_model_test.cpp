/*
 * Checks what loading the settings leaves in the model's state: the merged member list, the text
 * for a group that can no longer be used, and the error for a group that is not found. The
 * fixture's server answers from detail, so a test sets up a situation by changing detail or the
 * handler before open(). A group that has ended is also recorded in the container's access store,
 * which lives on when the model is reset.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_access_store.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsViewModelTest : public ChatGroupSettingsFixture {
};

TEST_F(ChatGroupSettingsViewModelTest, MembersOfTheThreePagesAreListedOnceOwnersThenAdminsWithTheLatestRecord)
{
    open();
    const ChatGroupSettingsState &state = model->state();
    ASSERT_TRUE(state.detail && state.preference);
    QStringList names;
    for (const ChatGroupMember &member : state.members)
        names << member.nickname;
    // The admin met again on the members page keeps its place among the admins with that page's record; the
    // unknown role goes with the members.
    EXPECT_EQ(names, (QStringList { QStringLiteral("陈一舟"), QStringLiteral("林小雨（新）"), QStringLiteral("阿杰"),
                         QStringLiteral("小北") }));
    EXPECT_TRUE(state.isOwner());
    EXPECT_TRUE(state.isManager());
    EXPECT_TRUE(state.mayInvite());
    // Four members are fewer than the preview's limit, so the whole list is shown.
    EXPECT_EQ(state.previewMembers().size(), 4);
}

TEST_F(ChatGroupSettingsViewModelTest, AnEndedGroupOrMembershipShowsItsTextAndEndsTheChatAccess)
{
    struct Case {
        const char *status;
        const char *membership;
        QString text;
        bool dissolved;
    };
    const QList<Case> cases {
        { "active", "left", QStringLiteral("你已不在该群聊，无法使用群设置"), false },
        { "suspended", "active", QStringLiteral("群聊已停用，无法使用群设置"), false },
        // Last: a dissolved mark is never lifted again.
        { "dissolved", "active", QStringLiteral("群聊已解散，无法使用群设置"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // The group's status and the viewer's membership are varied separately, since either one
        // is enough to close the settings.
        detail = group("member", 5, c.status, c.membership);
        open();
        EXPECT_EQ(model->state().unavailableMessage, c.text);
        // The detail was read, but an ended group is given no preference, so code using the state
        // must not expect one whenever there is a detail.
        EXPECT_FALSE(model->state().preference.has_value());
        // The three cases write to the same entry, which is why the order of the rows matters: it
        // has to read false twice before it turns true.
        const GroupAccessEndRef ended = container->read(groupAccessProvider).entry(QStringLiteral("g_302"));
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->dissolved, c.dissolved);
        model.reset();
    }
}

TEST_F(ChatGroupSettingsViewModelTest, ANotFoundDetailShowsThatTheStateIsUnconfirmedAndRetryLoadsAgain)
{
    server.on(QStringLiteral("GET"), kGroupPath,
        FakeResponse::json(404, Json { { "code", 40401 }, { "message", "群聊不存在或已解散" } }));
    open();
    ASSERT_TRUE(model->state().loadError.has_value());
    // The server's text says the group may be dissolved, but the model shows its own message, as a
    // 404 alone does not settle that.
    EXPECT_EQ(model->errorMessage(), ChatGroupSettingsViewModel::kUnconfirmed);
    // The first read and the second, direct one.
    EXPECT_EQ(sent(QStringLiteral("GET"), kGroupPath), 2);

    // Takes the place of the 404 answer on the same path, so the next load() succeeds and has to
    // clear the stored error.
    server.on(QStringLiteral("GET"), kGroupPath, [this](const RecordedRequest &) { return FakeResponse::envelope(detail); });
    settle(model->load());
    EXPECT_FALSE(model->state().loadError.has_value());
    EXPECT_TRUE(model->state().detail.has_value());
}

} // namespace
