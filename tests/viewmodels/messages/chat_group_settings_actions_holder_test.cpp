#include "viewmodels/messages/chat_group_settings_fixture.h"

#include "viewmodels/messages/chat_group_settings_actions_holder.h"

namespace {

using namespace groupsettings;

class ChatGroupSettingsActionsHolderTest : public ChatGroupSettingsFixture {
};

TEST_F(ChatGroupSettingsActionsHolderTest, AnOwnerWithoutADissolutionTokenIsToldSoWithoutAQuestion)
{
    open();
    int asked = 0;
    settle(model->actions().dissolveGroup(answer(true, &asked)));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(toasts.last(), ChatGroupSettingsActionsHolder::kNoDissolutionToken);
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat_groups/302/dissolutions")), 0);

    // A member's "退出群聊" answered "取消" sends nothing either.
    detail = group("member");
    settle(model->load());
    settle(model->actions().leaveGroup(answer(false, &asked)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sent(QStringLiteral("DELETE"), kGroupPath + QStringLiteral("/membership")), 0);
}

} // namespace
