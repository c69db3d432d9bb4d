// A page that may refuse to be left is asked by every navigation that would drop it, and the navigation waits for
// its answer; a navigation that only covers it, and a change of session, ask nothing.
#include "routes/app_router.h"

#include "fake_router_environment.h"
#include "leave_guarded_page.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/page_navigation.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Members are public because the case table's lambdas reach them through a plain reference to this
// fixture, which protected access would not allow.
class AppRouterLeaveTest : public ::testing::Test {
public:
    void SetUp() override
    {
        env.signIn(QStringLiteral("42"));
        router = std::make_unique<AppRouter>(env);
        // "/membership/themes" stacks above the shell, "/mine/settings" on the mine tab's stack.
        for (const char *pattern : { "/membership/themes", "/mine/settings" }) {
            router->registerPage(QString::fromLatin1(pattern), [this](const RouteState &state) -> QWidget * {
                auto *page = new LeaveGuardedPage(state.location);
                // Points at the guarded page built last, so a test that opens a second one copies
                // the pointer first.
                guarded = page;
                return page;
            });
        }
        router->start();
        testsupport::drainEvents();
        ASSERT_EQ(router->currentLocation(), QStringLiteral("/home"));
    }

    void open(const QString &location)
    {
        pushed.push_back(router->push(location));
        testsupport::drainEvents();
        // A failed assertion here returns from this helper only; the calling test runs on.
        ASSERT_EQ(router->currentLocation(), location);
        // Proves only that some guarded page is alive. For a location without a guarded builder,
        // such as "/posts/9", it is still the page opened before.
        ASSERT_TRUE(guarded);
    }

    testsupport::FakeClock clock;
    FakeRouterEnvironment env { clock };
    std::unique_ptr<AppRouter> router;
    // Turns null when the page is deleted, which is how the tests notice that it was dropped.
    QPointer<LeaveGuardedPage> guarded;
    std::vector<QCoro::Task<QVariant>> pushed;
    std::vector<QCoro::Task<bool>> pops;
};

TEST_F(AppRouterLeaveTest, EveryWayOfDroppingThePageWaitsForItsAnswer)
{
    const struct {
        const char *name;
        const char *page; // where the guarded page is pushed
        // Runs twice on the same page, first refused and then allowed, so it must be repeatable.
        std::function<void(AppRouterLeaveTest &)> leave;
        // Where the allowed attempt ends: the target for go, replace and push, the page below for
        // a pop, the tab's own root for a tab switch or reselection.
        const char *landing;
    } cases[] = {
        { "go", "/membership/themes", [](AppRouterLeaveTest &t) { t.router->go(QStringLiteral("/discover")); },
            "/discover" },
        { "replace", "/membership/themes", [](AppRouterLeaveTest &t) { t.router->replace(QStringLiteral("/posts/2")); },
            "/posts/2" },
        { "a push onto a tab's stack", "/membership/themes",
            [](AppRouterLeaveTest &t) { t.pushed.push_back(t.router->push(QStringLiteral("/messages"))); }, "/messages" },
        { "the asked pop", "/membership/themes", [](AppRouterLeaveTest &t) { t.pops.push_back(t.router->askToPop()); },
            "/home" },
        { "the back keys on a page without a back button", "/membership/themes",
            [](AppRouterLeaveTest &t) { t.router->back(); }, "/home" },
        { "a tab switch", "/membership/themes", [](AppRouterLeaveTest &t) { t.router->goBranch(2, false); }, "/groups" },
        { "reselecting the tab of the stack", "/mine/settings", [](AppRouterLeaveTest &t) { t.router->goBranch(4, true); },
            "/mine" },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // Brings each case back to the same start, whichever tab or stack the last one ended on.
        router->go(QStringLiteral("/home"));
        open(QString::fromLatin1(each.page));
        const QPointer<LeaveGuardedPage> page = guarded;

        each.leave(*this);
        testsupport::drainEvents();
        // Checked before the page is used, since a page dropped too early would leave a null
        // pointer here.
        ASSERT_TRUE(page) << "dropped without asking";
        ASSERT_EQ(page->questions, 1);
        EXPECT_EQ(router->currentPage(), page.data()) << "nothing happens before the answer";
        page->answer(false);
        testsupport::drainEvents();
        EXPECT_EQ(router->currentPage(), page.data());
        EXPECT_EQ(router->currentLocation(), QString::fromLatin1(each.page));

        // A refusal settles only that attempt: trying again must ask anew, which brings the count
        // to 2.
        each.leave(*this);
        testsupport::drainEvents();
        ASSERT_EQ(page->questions, 2);
        page->answer(true);
        // Waits for the page's deletion itself, so the landing is checked once the leave is
        // complete.
        testsupport::runUntil([&] { return !page; });
        EXPECT_EQ(router->currentLocation(), QString::fromLatin1(each.landing));
    }
}

TEST_F(AppRouterLeaveTest, APageOnlyCoveredOrKeptOnAnotherTabIsNotAsked)
{
    open(QStringLiteral("/mine/settings"));
    const QPointer<LeaveGuardedPage> settings = guarded;
    // Without the reselect flag the mine tab keeps "/mine/settings" on its stack, and coming back
    // must show the same page object, not a rebuilt one.
    router->goBranch(0, false);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/home")) << "switching tabs keeps the stack";
    router->goBranch(4, false);
    EXPECT_EQ(router->currentPage(), settings.data());

    open(QStringLiteral("/membership/themes"));
    const QPointer<LeaveGuardedPage> themes = guarded;
    open(QStringLiteral("/posts/9"));
    ASSERT_TRUE(themes && settings);
    // Both counts are zero or more, so a sum of 0 means that neither page was asked, whether
    // hidden by the tab switch or covered by a push.
    EXPECT_EQ(themes->questions + settings->questions, 0);
    router->pop();
    EXPECT_EQ(router->currentPage(), themes.data());
}

TEST_F(AppRouterLeaveTest, NavigationsWaitingForTheSameAnswerShareOneQuestionAndTheLatestOneLands)
{
    open(QStringLiteral("/membership/themes"));
    const QPointer<LeaveGuardedPage> page = guarded;
    // The pop asks first and stays pending; the go below arrives while its question is still open.
    pops.push_back(router->askToPop());
    router->go(QStringLiteral("/discover"));
    testsupport::drainEvents();
    ASSERT_TRUE(page) << "dropped without asking";
    EXPECT_EQ(page->questions, 1);
    page->answer(true);
    testsupport::runUntil([&] { return !page; });
    // One yes releases both, but only the later navigation takes effect: the pop alone would have
    // landed on "/home".
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/discover"));
    EXPECT_FALSE(testsupport::runTask(std::move(pops.back()))) << "the pop gave way to the later navigation";
}

TEST_F(AppRouterLeaveTest, AChangeOfSessionDropsThePageWithoutAsking)
{
    open(QStringLiteral("/membership/themes"));
    const QPointer<LeaveGuardedPage> page = guarded;
    // Same user id, but a different session state. It is set before the signal, so the router
    // finds the new state when it reacts.
    env.signIn(QStringLiteral("42"), QStringLiteral("complete_profile"));
    Q_EMIT env.sessionChanged();
    testsupport::drainEvents();
    ASSERT_EQ(router->currentLocation(), QStringLiteral("/onboarding/profile"));
    // No answer is ever given, so the page can only disappear if the session change did not wait
    // for one. The location is checked again afterwards to show that the deletion did not move it.
    testsupport::runUntil([&] { return !page; });
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/onboarding/profile"));
}

TEST_F(AppRouterLeaveTest, ThePagesNavigationSpeaksForTheTopPageAndLeavesItThroughItsAnswer)
{
    // A guarded pointer, because the handle is owned elsewhere and is expected to be gone once the
    // router is reset at the end.
    const QPointer<PageNavigation> navigation = router->pageNavigation();
    ASSERT_TRUE(navigation);
    // A top-level page opened first has nothing to pop: leaving it goes to the fallback, after its answer.
    router->go(QStringLiteral("/membership/themes"));
    testsupport::drainEvents();
    const QPointer<LeaveGuardedPage> first = guarded;
    ASSERT_TRUE(first);
    // A child of the page, standing in for content nested in it; it is deleted together with its
    // parent.
    auto *inside = new QWidget(first);
    EXPECT_TRUE(navigation->isCurrent(first));
    EXPECT_TRUE(navigation->isCurrent(inside)) << "a gate's page speaks for the route's";
    EXPECT_FALSE(navigation->isCurrent(nullptr));
    EXPECT_FALSE(navigation->canPop());
    // Nothing lies below, so the fallback is used. The request names the inner widget, yet the
    // question goes to the page that contains it.
    navigation->leaveOr(inside, QStringLiteral("/discover"));
    testsupport::drainEvents();
    ASSERT_EQ(first->questions, 1);
    first->answer(true);
    testsupport::runUntil([&] { return !first; });
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/discover"));

    // Pushed over the shell it pops; a page covered by another neither speaks nor leaves.
    open(QStringLiteral("/membership/themes"));
    const QPointer<LeaveGuardedPage> themes = guarded;
    open(QStringLiteral("/posts/9"));
    EXPECT_FALSE(navigation->isCurrent(themes));
    // All three calls name a covered page and must do nothing. They must not ask either: the count
    // of 1 further down would be higher if one of them had.
    navigation->leave(themes);
    navigation->leaveOr(themes, QStringLiteral("/home"));
    EXPECT_FALSE(navigation->popIfCurrent(themes));
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/posts/9"));
    // The top page here is not guarded, so it pops at once and uncovers the themes page.
    EXPECT_TRUE(navigation->popIfCurrent(router->currentPage()));
    ASSERT_EQ(router->currentPage(), themes.data());
    EXPECT_TRUE(navigation->canPop());
    // This time there is a page below, so the fallback "/mine" is ignored and the allowed leave
    // pops back to "/discover", where the page was pushed.
    navigation->leaveOr(themes, QStringLiteral("/mine"));
    testsupport::drainEvents();
    ASSERT_EQ(themes->questions, 1);
    themes->answer(true);
    testsupport::runUntil([&] { return !themes; });
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/discover"));

    // The handle goes with its router.
    router.reset();
    EXPECT_FALSE(navigation);
}

} // namespace
