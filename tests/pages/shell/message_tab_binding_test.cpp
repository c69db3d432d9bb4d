/*
 * Checks that a refresh request from the shell's offline status reaches the conversation list
 * through bindMessageTabBadge. The fixture supplies the conversations and the container, and the
 * test emits the signal itself instead of going offline and back.
 */
#include "pages/shell/message_tab_badge_binding.h"

#include "components/offline/primary_offline_status.h"
#include "pages/shell/main_shell.h"
#include "pages/shell/shell_navigation.h"
#include "viewmodels/messages/im_conversation_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace imconversationtest;

// Reports the messages tab as current and ignores requests to move.
class StayingNavigation final : public ShellNavigation {
public:
    [[nodiscard]] int currentBranchIndex() const override { return 3; }
    void goBranch(int, bool) override { }
};

TEST(MessageTabBindingTest, FreshMessagesContentReloadsTheConversationList)
{
    ConversationListFixture f;
    f.conversations = { c2c(QStringLiteral("peer-1"), 1) };
    f.start();
    f.load();
    ASSERT_EQ(f.shownKeys(), QStringList { QStringLiteral("c2c:peer-1") });

    StayingNavigation navigation;
    MainShell shell(navigation, nullptr);
    bindMessageTabBadge(shell, f.container());
    // Added after the first load, so the shown list still has one entry and can reach two only by
    // loading again.
    f.conversations.append(group(QStringLiteral("g-1"), 2));
    auto *offline = shell.findChild<PrimaryOfflineStatus *>();
    ASSERT_TRUE(offline);
    Q_EMIT offline->conversationsRefreshRequested();
    testsupport::runUntil([&] { return f.shownKeys().size() == 2; });
    EXPECT_TRUE(f.shownKeys().contains(QStringLiteral("group:g-1")));
}

} // namespace
