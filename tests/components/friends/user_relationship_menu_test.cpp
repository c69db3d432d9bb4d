#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "api/profile/public_user_profile.h"
#include "api/profile/public_user_profile_repository.h"
#include "api/profile/public_user_profile_repository_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/friends/user_relationship_menu.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"
#include "viewmodels/friends/user_relationship_view_model.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Every removal must be confirmed first; counts what would have been sent.
class CountingFriendRepository final : public FriendRepository {
public:
    int removals = 0;

    // An empty page means that no one is found in the friend list.
    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString>) override { co_return {}; }
    QCoro::Task<void> removeFriend(qint64, QString) override
    {
        // Nothing is awaited before this line, so a call that gets through is counted even if its
        // caller never looks at the result.
        ++removals;
        co_return;
    }
};

// Answers with a profile that carries only the requested id. Its public code stays unset, and that
// is what makes the add friend bar for user 7 read "不可添加".
class NoneProfiles final : public PublicUserProfileRepository {
public:
    QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override
    {
        PublicUserProfile profile;
        profile.id = userId;
        co_return profile;
    }
    QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64, QString) override { co_return {}; }
};

// Member order matters: the container's initialiser uses friends, so friends comes first. The
// window is declared last and destroyed first, so child widgets whose view models were built on
// the container go before the container does.
class UserRelationshipMenuTest : public ::testing::Test {
protected:
    std::shared_ptr<CountingFriendRepository> friends = std::make_shared<CountingFriendRepository>();
    // The casts give each override the interface type, while the fixture keeps its own pointer to
    // the counting class so that a test can still read removals.
    ProviderContainer container { std::vector<ProviderOverride> {
        sessionIdentityProvider.overrideWithValue(SessionIdentity { 1, QStringLiteral("1") }),
        friendRepositoryProvider.overrideWithValue(std::static_pointer_cast<FriendRepository>(friends)),
        publicUserProfileRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<PublicUserProfileRepository>(std::make_shared<NoneProfiles>())) } };
    QWidget window;

    // Pending work is run to its end while the repositories, container and window still exist.
    void TearDown() override
    {
        window.close();
        testsupport::runUntilSettled();
    }

    static QStringList labels(const UserRelationshipMenu &menu)
    {
        QStringList shown;
        for (const auto &entry : menu.entries())
            shown.append(entry.label);
        return shown;
    }
};

TEST_F(UserRelationshipMenuTest, TheEntriesFollowTheFriendshipAndTheShareCallbackInTheirOrder)
{
    // The menu is a local with the window as parent. It is destroyed first and leaves the window's
    // child list, so it is not deleted twice.
    UserRelationshipMenu menu(
        std::make_shared<UserRelationshipViewModel>(container, 7), QStringLiteral("小林"), false, &window);
    EXPECT_EQ(menu.objectName(), QStringLiteral("user_relationship_menu"));
    EXPECT_EQ(menu.toolTip(), QStringLiteral("用户操作"));
    EXPECT_EQ(labels(menu), QStringList { QStringLiteral("加入黑名单") });
    menu.setFriend(true);
    EXPECT_EQ(labels(menu), (QStringList { QStringLiteral("删除好友"), QStringLiteral("加入黑名单") }));
    int shared = 0;
    // Setting the callback is what adds the share entry, at the front of the list; performing that
    // action then runs the callback once.
    menu.setShareHomepage([&shared] { ++shared; });
    EXPECT_EQ(labels(menu),
        (QStringList { QStringLiteral("分享主页"), QStringLiteral("删除好友"), QStringLiteral("加入黑名单") }));
    runTask(menu.perform(RelationshipAction::shareHomepage));
    EXPECT_EQ(shared, 1);
}

TEST_F(UserRelationshipMenuTest, ACancelledConfirmationLeavesTheMenuEnabledAndSendsNothing)
{
    window.resize(390, 700);
    auto *menu = new UserRelationshipMenu(
        std::make_shared<UserRelationshipViewModel>(container, 7), QStringLiteral("小林"), true, &window);
    window.show();
    bool completed = false;
    QObject::connect(menu, &UserRelationshipMenu::completed, &window, [&completed] { completed = true; });
    bool finished = false;
    // The lambda captures nothing and takes its pointers as parameters, because parameters are
    // copied into the coroutine frame while captures would stay in the lambda object.
    auto run = [](UserRelationshipMenu *menu, bool *finished) -> QCoro::Task<void> {
        auto performing = menu->perform(RelationshipAction::removeFriend);
        co_await std::move(performing);
        *finished = true;
    };
    // The task is started without waiting: it stays suspended until the dialog is answered, and
    // the answer comes further down in this same function.
    fireAndForget(run(menu, &finished));
    NuvoAlertDialog *dialog = nullptr;
    // The condition also stores the dialog it finds. A null result ends the test of the condition
    // early, so the pointer is set once the wait succeeds.
    runUntil([&] { return (dialog = window.findChild<NuvoAlertDialog *>()) && dialog->isVisible(); });
    // A picture is written only when the variable names a folder; the checks below do not depend
    // on it.
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR"); !folder.isEmpty()) {
        testsupport::runUntilSettled();
        window.grab().save(folder + QStringLiteral("/relationship-remove-confirm.png"));
    }
    dialog->finishWith(NuvoAlertDialog::kCancelled);
    // The menu's state is read only after perform has returned, since until then the action is
    // still running.
    runUntil([&] { return finished; });
    EXPECT_EQ(friends->removals, 0);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_FALSE(menu->isBusy());
    EXPECT_FALSE(completed);
}

TEST_F(UserRelationshipMenuTest, TheAddFriendBarOffersTheRequestForAStrangerAndNothingForOneself)
{
    window.resize(390, 300);
    auto *layout = new QVBoxLayout(&window);
    layout->addStretch();
    auto *stranger
        = new ChatProfileFriendButton(std::make_shared<ChatProfileFriendBarViewModel>(container, 7), &window);
    // Id 1 equals the session identity of the fixture, which makes this the viewer's own bar.
    auto *self = new ChatProfileFriendButton(std::make_shared<ChatProfileFriendBarViewModel>(container, 1), &window);
    layout->addWidget(self);
    layout->addWidget(stranger);
    window.show();
    // A profile with no public code cannot be added; the own id shows nothing.
    runUntil([&] { return stranger->bar()->text() == QStringLiteral("不可添加"); });
    EXPECT_FALSE(stranger->bar()->isEnabled());
    runUntil([&] { return self->bar()->isHidden(); });
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR"); !folder.isEmpty()) {
        testsupport::runUntilSettled();
        window.grab().save(folder + QStringLiteral("/relationship-friend-bar.png"));
    }
}

} // namespace
