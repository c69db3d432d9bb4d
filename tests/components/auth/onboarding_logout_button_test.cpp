/*
 * Runs the onboarding sign-out button in a provider container whose tokens, cleanup steps and wait
 * limits are replaced. A tap opens a confirmation dialog; declining leaves the session alone,
 * while confirming starts a sign-out that hangs on serverAnswered until the test completes it,
 * after which the button asks to go to the login page. Tests follow this through the count of
 * server sign-outs, the recorded locations and the session state.
 */
#include "components/auth/onboarding_logout_button.h"

#include "async/completer.h"
#include "components/common/nuvo_alert_dialog.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/auth/session_cleanup_registry.h"
#include "stores/auth/session_termination_coordinator.h"
#include "viewmodels/auth/onboarding_logout_view_model.h"

#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

// A signed-in session whose sign-out waits at the server step until the test lets it finish.
class OnboardingLogoutButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot { QStringLiteral("access-1"),
                QStringLiteral("refresh-1"), QStringLiteral("complete_profile"), QStringLiteral("42") }),
            sessionDiagnosticsClearProvider.overrideWithValue([] {}),
            sessionCleanupRegistryProvider.overrideWith([this](Ref &) {
                auto registry = std::make_shared<SessionCleanupRegistry>();
                registry->setServerSignOut([this](Ref) -> QCoro::Task<void> {
                    // Counted before the wait, so a test can tell that the sign-out has reached
                    // the server step while it is still held there.
                    ++serverSignOuts;
                    auto waiting = serverAnswered.future();
                    co_await std::move(waiting);
                });
                return std::shared_ptr<const SessionCleanupRegistry>(registry);
            }),
            sessionCleanupWaitProvider.overrideWithValue(200ms),
            sessionSignOutWaitProvider.overrideWithValue(2s),
        });
        window.resize(390, 800);
        // The window owns the button as its Qt parent. Locations go into a list in place of real
        // navigation, so a test can check both that it happened and when.
        button = new OnboardingLogoutButton(std::make_shared<OnboardingLogoutViewModel>(*container), &window);
        button->setGoAction([this](const QString &location) { locations << location; });
        window.show();
    }

    void TearDown() override
    {
        // Releases a sign-out still held at the server step, and the drained events let it run on
        // while the members it uses are alive.
        serverAnswered.complete();
        drainEvents();
    }

    // Taps the button and answers the dialog with the action of that label.
    void answerDialog(const QString &label)
    {
        button->click();
        NuvoAlertDialog *dialog = nullptr;
        // The dialog appears some turns of the loop after the click, so the pointer is looked up
        // again on each poll until it is visible.
        runUntil([&] { return (dialog = window.findChild<NuvoAlertDialog *>()) && dialog->isVisible(); });
        // A failed ASSERT returns from this helper alone; the calling test goes on with its own
        // checks.
        ASSERT_NE(dialog, nullptr);
        QStringList texts;
        for (QLabel *text : dialog->findChildren<QLabel *>())
            texts << QTextDocumentFragment::fromHtml(text->text()).toPlainText();
        EXPECT_TRUE(texts.contains(QStringLiteral("退出当前账号？")));
        EXPECT_TRUE(texts.contains(
            QStringLiteral("头像选择将保留在本机，重新登录同一账号可继续使用；未提交的兴趣选择会清除。")));
        {
            // A throwaway dialog supplies the accent to compare with, so no colour is written into
            // the test. Its scope ends at once, which takes it out of the window again.
            NuvoAlertDialog destructive(&window);
            destructive.setDestructive(true);
            EXPECT_EQ(dialog->accent(), destructive.accent());
        }
        QPushButton *chosen = nullptr;
        QStringList actions;
        for (QPushButton *action : dialog->findChildren<QPushButton *>()) {
            actions << action->text();
            if (action->text() == label)
                chosen = action;
        }
        EXPECT_EQ(actions, (QStringList { QStringLiteral("继续填写"), QStringLiteral("确认退出") }));
        ASSERT_NE(chosen, nullptr);
        chosen->click();
        drainEvents();
    }

    [[nodiscard]] bool signedIn() const
    {
        return container->read(sessionStoreProvider.notifier())->state().isAuthenticated();
    }

    // Declared before the window and therefore destroyed after it, so the button and its view
    // model go while the container still exists.
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    OnboardingLogoutButton *button = nullptr;
    Completer<void> serverAnswered;
    int serverSignOuts = 0;
    QStringList locations;
};

TEST_F(OnboardingLogoutButtonTest, KeepFillingInChangesNothing)
{
    EXPECT_EQ(button->text(), QStringLiteral("退出账号"));
    answerDialog(QStringLiteral("继续填写"));
    EXPECT_EQ(serverSignOuts, 0);
    EXPECT_TRUE(signedIn());
    EXPECT_TRUE(locations.isEmpty());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(OnboardingLogoutButtonTest, ConfirmingEndsTheSessionThenGoesToLogin)
{
    answerDialog(QStringLiteral("确认退出"));
    // The checks below describe the held state, so the sign-out must have reached the server step
    // first.
    runUntil([&] { return serverSignOuts == 1; });
    // While the sign-out runs the button can't start another one.
    EXPECT_EQ(button->text(), QStringLiteral("退出中…"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(locations.isEmpty());

    // The location list was empty until here: going to the login page depends on the server step
    // ending.
    serverAnswered.complete();
    runUntil([&] { return !locations.isEmpty(); });
    EXPECT_EQ(locations, QStringList { QStringLiteral("/login") });
    EXPECT_FALSE(signedIn());
    EXPECT_EQ(button->text(), QStringLiteral("退出账号"));
    EXPECT_EQ(serverSignOuts, 1);
}

} // namespace
