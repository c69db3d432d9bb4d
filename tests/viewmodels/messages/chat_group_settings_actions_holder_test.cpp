/*
 * Checks how the owner's dissolving and a member's leaving of group 302 behave, on top of
 * ChatGroupSettingsFixture. The first test covers the ways in which no request goes out: a missing
 * token or a refused question. The parameterised test runs the accepted path once per role and
 * follows it from the request to the membershipEnded signal and the raised refresh generations.
 */
#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "viewmodels/messages/chat_group_settings_actions_holder.h"

#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsActionsHolderTest : public ChatGroupSettingsFixture {
};

TEST_F(ChatGroupSettingsActionsHolderTest, AnOwnerWithoutADissolutionTokenIsToldSoWithoutAQuestion)
{
    open();
    int asked = 0;
    // The default detail has no dissolution token. The answer would be yes, so a count of 0 shows
    // that the token is checked before the question.
    settle(model->actions().dissolveGroup(answer(true, &asked)));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(toasts.last(), ChatGroupSettingsActionsHolder::kNoDissolutionToken);
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_groups/302/dissolutions")), 0);

    // A member's "退出群聊" answered "取消" sends nothing either.
    detail = group("member");
    // The role comes from the server's detail, so the page must load again before it treats the
    // viewer as a member.
    settle(model->load());
    settle(model->actions().leaveGroup(answer(false, &asked)));
    // The first half left the count at 0, so this 1 is the leave question alone.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sent(QStringLiteral("DELETE"), kGroupPath + QStringLiteral("/membership")), 0);
}

// Leaving or dissolving from the settings is a membership change like any other: the groups tab and the screens
// of the group reload without it, not only the conversation list.
class ChatGroupSettingsMembershipEndTest : public ChatGroupSettingsFixture,
                                           public ::testing::WithParamInterface<const char *> {
};

TEST_P(ChatGroupSettingsMembershipEndTest, ReloadsTheGroupsTabAndTheGroupsScreens)
{
    // The parameter is both the viewer's role and the choice of action: owner dissolves by POST,
    // member leaves by DELETE.
    const bool owner = QByteArray(GetParam()) == "owner";
    const QString method = owner ? QStringLiteral("POST") : QStringLiteral("DELETE");
    const QString path = owner ? QStringLiteral("/api/v1/chat_groups/302/dissolutions") : kGroupPath + QStringLiteral("/membership");
    detail = group(GetParam());
    // Given to both roles, though it is the dissolve path that stops without it.
    detail["dissolution"] = Json { { "confirmation_token", "dissolve-302" } };
    server.on(method, path, FakeResponse::envelope(Json { { "chat_group_id", 302 } }));
    open();
    // Both generations are taken after open() and compared by growth, so whatever the first load
    // did to them doesn't count.
    const qint64 tab = container->read(primaryTabRefreshProvider)->generation(PrimaryTabRefresh::groups);
    const qint64 screens
        = ChatGroupMembershipRefreshCoordinator::generation(container->read(chatGroupMembershipRefreshProvider), 302);
    int ended = 0;
    QObject::connect(&model->actions(), &ChatGroupSettingsActionsHolder::membershipEnded, model.get(), [&ended] { ++ended; });
    settle(owner ? model->actions().dissolveGroup(answer(true)) : model->actions().leaveGroup(answer(true)));
    EXPECT_EQ(sent(method, path), 1);
    // Exactly one signal, since a second would tell listeners twice about the same ending.
    EXPECT_EQ(ended, 1);
    EXPECT_GT(container->read(primaryTabRefreshProvider)->generation(PrimaryTabRefresh::groups), tab);
    EXPECT_GT(ChatGroupMembershipRefreshCoordinator::generation(container->read(chatGroupMembershipRefreshProvider), 302),
        screens);
}

INSTANTIATE_TEST_SUITE_P(OwnerAndMember, ChatGroupSettingsMembershipEndTest, ::testing::Values("owner", "member"));

} // namespace
