// The "not available yet" page of a link whose screen cannot be shown (an id that does not parse), opened over the
// home tab of the real application: it has an app bar with a back button, and Esc, Alt+Left and the mouse's back
// button leave it for where the user was; the messages tab's add friend page is left by Esc and its back button the
// same way.
#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "main/app_provider_scope.h"
#include "pages/common/plain_text_page.h"
#include "pages/messages/add_friend_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"

#include "e2e/app_journey_test.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace e2e;

class NavigationJourneyTest : public AppJourneyTest {
protected:
    [[nodiscard]] PlainTextPage *placeholder() const { return shown<PlainTextPage>(window.get()); }

    // What the user's key press reaches: the focused widget, or the window when nothing has the focus.
    [[nodiscard]] QWidget *keyTarget() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && window->isAncestorOf(focus) ? focus : window.get();
    }

    // The entry's tap is refused for a moment after the page above it went (the double-tap guard lets go once
    // the popped page's result is handed back): tapped again until the page opens; the guard makes it one page.
    void openPlaceholder(const std::function<void()> &open)
    {
        waitFor([&] {
            if (!placeholder())
                open();
            return placeholder() != nullptr;
        });
        EXPECT_EQ(placeholder()->text(), QStringLiteral("该页面暂未开放"));
        ASSERT_TRUE(placeholder()->appBar()->isVisible()) << "the page has its title bar";
        EXPECT_TRUE(placeholder()->appBar()->leadingButton()->isVisible());
    }
};

TEST_F(NavigationJourneyTest, TheNotAvailablePageOfEveryEntryGoesBackByKeyMouseAndButton)
{
    start();
    signInToHome();
    MainShell *shell = shown<MainShell>(window.get());
    ASSERT_TRUE(shell);

    // Each a step of its own, taken when its button shows.
    const auto clickShown = [&](const QString &name) {
        if (QAbstractButton *button = shownButtonNamed(window.get(), name); button && button->isEnabled())
            click(button);
    };
    // A link of the app whose id does not parse (an activity named by a word): the plain page stands in for its
    // screen. Pushed as an entry would.
    const auto pushUnbuilt = [](std::shared_ptr<AppRouter> router) -> QCoro::Task<void> {
        auto pushing = router->push(QStringLiteral("/activities/not-an-id"));
        (void)co_await std::move(pushing);
    };
    const auto openUnbuilt = [&] {
        const std::shared_ptr<AppRouter> router
            = shown<AppProviderScope>(window.get())->container().read(routerRefProvider);
        if (router->currentLocation() != QStringLiteral("/activities/not-an-id"))
            fireAndForget(pushUnbuilt(router));
    };
    // The "+" menu, then its entry once it shows.
    const auto openAddFriend = [&] {
        if (shownButtonNamed(window.get(), QStringLiteral("message_create_action_addFriend")))
            clickShown(QStringLiteral("message_create_action_addFriend"));
        else
            clickShown(QStringLiteral("message_create_menu_button"));
    };
    const struct {
        const char *name;
        int tab; // where the user was
        std::function<void()> open;
        std::function<void(PlainTextPage *)> back;
    } cases[] = {
        { "a link without its page, Esc", 0, openUnbuilt,
            [&](PlainTextPage *) { QTest::keyClick(keyTarget(), Qt::Key_Escape); } },
        { "a link without its page, Alt+Left", 0, openUnbuilt,
            [&](PlainTextPage *) { QTest::keyClick(keyTarget(), Qt::Key_Left, Qt::AltModifier); } },
        { "a link without its page, the back button", 0, openUnbuilt,
            [&](PlainTextPage *page) { click(page->appBar()->leadingButton()); } },
        { "a link without its page, the mouse's back button", 0, openUnbuilt,
            [&](PlainTextPage *page) { QTest::mouseClick(page, Qt::BackButton, {}, page->rect().center()); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (shell->currentBranchIndex() != c.tab) {
            auto *tabBar = shell->findChild<QWidget *>(QStringLiteral("mainTabBar"));
            click(shownButton(tabBar, c.tab == 0 ? QStringLiteral("首页") : QStringLiteral("消息")));
            waitFor([&] { return shell->currentBranchIndex() == c.tab && shell->isTabBarShown(); });
        }
        const QString was = shell->location();
        openPlaceholder(c.open);
        PlainTextPage *page = placeholder();
        ASSERT_TRUE(page);
        if (HasFatalFailure())
            return;
        c.back(page);
        waitFor([&] { return placeholder() == nullptr && shown<MainShell>(window.get()) == shell; });
        EXPECT_EQ(shell->currentBranchIndex(), c.tab);
        EXPECT_EQ(shell->location(), was);
        EXPECT_TRUE(shell->isTabBarShown());
    }

    // The "+" menu's "添加朋友" leads to the add friend page, which is left the same ways; the menu opens again once
    // the page it led to went.
    const struct {
        const char *name;
        std::function<void(AddFriendPage *)> back;
    } addFriendBacks[] = {
        { "添加朋友, Esc", [&](AddFriendPage *) { QTest::keyClick(keyTarget(), Qt::Key_Escape); } },
        { "添加朋友 again, the back button",
            [&](AddFriendPage *page) { click(page->findChild<NuvoSecondaryAppBar *>()->leadingButton()); } },
    };
    for (const auto &c : addFriendBacks) {
        SCOPED_TRACE(c.name);
        if (shell->currentBranchIndex() != 3) {
            click(shownButton(shell->findChild<QWidget *>(QStringLiteral("mainTabBar")), QStringLiteral("消息")));
            waitFor([&] { return shell->currentBranchIndex() == 3 && shell->isTabBarShown(); });
        }
        const QString was = shell->location();
        waitFor([&] {
            if (!shown<AddFriendPage>(window.get()))
                openAddFriend();
            return shown<AddFriendPage>(window.get()) != nullptr;
        });
        c.back(shown<AddFriendPage>(window.get()));
        waitFor([&] { return shown<AddFriendPage>(window.get()) == nullptr && shown<MainShell>(window.get()) == shell; });
        EXPECT_EQ(shell->location(), was);
        EXPECT_TRUE(shell->isTabBarShown());
    }

    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        click(shownButton(shell->findChild<QWidget *>(QStringLiteral("mainTabBar")), QStringLiteral("首页")));
        waitFor([&] { return shell->currentBranchIndex() == 0; });
        openPlaceholder(openUnbuilt);
        for (const auto &[width, name] :
            { std::pair { 440, "placeholder-440.png" }, std::pair { 1440, "placeholder-1440.png" } }) {
            window->resize(width, 900);
            testsupport::runUntilSettled();
            window->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
        }
    }
}

} // namespace
