/*
 * Drives a real AppRouter against FakeRouterEnvironment and checks where each navigation ends up.
 * A test scripts the session, intro version and companion status in env, gets a started router
 * from makeRouter, navigates, and reads back the location, the shown page or the page stacks.
 * Assigning to a field of env notifies nobody, so a test that wants the router to react emits the
 * matching signal itself, after the field is set. Companion locations first wait for an
 * asynchronous status answer, which is why those tests use runUntil before they look.
 */
#include "routes/app_router.h"

#include "fake_router_environment.h"
#include "pages/common/plain_text_page.h"
#include "pages/shell/main_shell.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/guarded_navigation.h"

#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The member order matters: env takes a reference to clock, and the callback of tabRefresh reads
// refreshNow, so clock and refreshNow are declared before their users. Routers point at env and
// tabRefresh, and the tests hold them as locals so that they go away before the fixture does.
class AppRouterTest : public ::testing::Test {
protected:
    // Script env before calling this, because the router takes its first location from the session
    // and intro version it finds there. The one drain settles a start that waits for nothing; a
    // start on a companion location still needs runUntil.
    std::unique_ptr<AppRouter> makeRouter()
    {
        auto router = std::make_unique<AppRouter>(env, &tabRefresh);
        // A labelled page per registered pattern, so tests can see which screen a location built.
        router->registerPage(QStringLiteral("/posts/:post_id"), [](const RouteState &state) -> QWidget * {
            // An id that is no integer gives no page. For /posts/not-a-number the router then
            // shows a PlainTextPage instead, which the push test below relies on.
            const auto id = state.integerId(QStringLiteral("post_id"));
            if (!id)
                return nullptr;
            auto *page = new QLabel(QStringLiteral("post %1").arg(*id));
            // The route argument is kept as a property so a test can tell which argument the page
            // was built with.
            page->setProperty("extra", state.extra);
            return page;
        });
        router->start();
        testsupport::drainEvents();
        return router;
    }

    testsupport::FakeClock clock;
    FakeRouterEnvironment env { clock };
    // The time tabRefresh sees, in milliseconds and set by hand: 1000 and then 1200 puts two taps
    // 200 ms apart.
    qint64 refreshNow = 0;
    PrimaryTabRefresh tabRefresh { [this] { return refreshNow; } };
};

TEST_F(AppRouterTest, SignedOutUsersSeeTheIntroUntilItWasCompletedThenTheLogin)
{
    auto router = makeRouter();
    EXPECT_EQ(router->currentLocation(), "/intro");
    auto *page = qobject_cast<PlainTextPage *>(router->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), QStringLiteral("该页面暂未开放"));

    // The redirect keeps the user on the intro, but the token in the refused path is stored, so
    // the share link is not lost.
    router->go(QStringLiteral("/s/tok"));
    EXPECT_EQ(router->currentLocation(), "/intro");
    EXPECT_EQ(env.shareLink.token(), QStringLiteral("tok"));

    env.introVersion = 1;
    // Version 1 counts as completed. The signal makes the router run its redirect again, and
    // /intro now leads to /login without any go().
    Q_EMIT env.introGuideChanged();
    EXPECT_EQ(router->currentLocation(), "/login");
    router->go(QStringLiteral("/s/tok2"));
    EXPECT_EQ(router->currentLocation(), "/s/tok2") << "the share page itself moves on to the login";
    // Unlike the share page, this location is not open to a signed-out user once the intro is
    // done, so it falls back to the login.
    router->go(QStringLiteral("/reset-password"));
    EXPECT_EQ(router->currentLocation(), "/login");
}

TEST_F(AppRouterTest, ProfileCompletionHoldsEveryLocationAndRemembersCompanionLinks)
{
    env.signIn(QStringLiteral("42"), QStringLiteral("complete_profile"));
    auto router = makeRouter();
    EXPECT_EQ(router->currentLocation(), "/onboarding/profile");
    // Another onboarding location is let through, so the hold concerns leaving the onboarding and
    // not its first page.
    router->go(QStringLiteral("/onboarding/interests"));
    EXPECT_EQ(router->currentLocation(), "/onboarding/interests");
    // A companion location is refused during onboarding but remembered under the signed-in user,
    // so only a peek for user 42, or a holder without an owner, could return it.
    router->go(QStringLiteral("/companion/bookings/7"));
    EXPECT_EQ(router->currentLocation(), "/onboarding/profile");
    EXPECT_EQ(env.peekCompanionLink(QStringLiteral("42")), QStringLiteral("/companion/bookings/7"));

    // The profile is done: same identity, so the router refreshes and lands on the remembered link.
    env.signIn(QStringLiteral("42"), QStringLiteral("entry_home"));
    Q_EMIT env.sessionChanged();
    // The remembered link is a companion route and has to pass the status check, which answers
    // through a coroutine, so the location is not there right after the signal.
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/bookings/7"; });
    EXPECT_FALSE(env.hasCompanionLink()) << "an allowed companion route empties the holder";
}

// Each row remembers a link, lets it age on the fake clock and then starts a router for user 42.
// The limit is inclusive: at 30 minutes the link still opens, one microsecond later the start is
// /home. A link remembered without a user fits whoever signs in, while one of user 7 is dropped
// even after a minute.
TEST_F(AppRouterTest, ARememberedCompanionLinkLastsThirtyMinutesForItsUser)
{
    struct Row {
        const char *name;
        std::chrono::microseconds age;
        std::optional<QString> rememberedFor;
        const char *start;
    };
    const Row rows[] = {
        { "exactly 30 minutes", 30min, std::nullopt, "/companion/bookings/9" },
        { "same user", 30min, QStringLiteral("42"), "/companion/bookings/9" },
        { "one microsecond late", 30min + 1us, std::nullopt, "/home" },
        { "another user", 1min, QStringLiteral("7"), "/home" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        env.rememberCompanionLink(QStringLiteral("/companion/bookings/9"), row.rememberedFor);
        clock.advance(row.age);
        env.signIn(QStringLiteral("42"));
        auto router = makeRouter();
        // Waiting for any location at all, and not for the expected one, lets a wrong start fail
        // in the comparison below with both values shown.
        testsupport::runUntil([&] { return !router->currentLocation().isEmpty(); });
        EXPECT_EQ(router->currentLocation(), QString::fromUtf8(row.start));
        // The holder ends empty in every row, for two reasons: an opened link is cleared by the
        // allowed route, and an expired or foreign one is reset by the peek. The next row
        // therefore starts without a leftover.
        EXPECT_FALSE(env.hasCompanionLink());
    }
    // A location with a scheme or host is no place inside the app, so the fake ignores it and the
    // holder stays empty.
    env.rememberCompanionLink(QStringLiteral("https://evil.example/companion"), std::nullopt);
    EXPECT_FALSE(env.hasCompanionLink());
}

TEST_F(AppRouterTest, EntryPagesOfASignedInUserLeadToThePendingShareLink)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    EXPECT_EQ(router->currentLocation(), "/home");
    // The fake only records the paths it is asked to preload, which shows that the start on /home
    // triggered a preload.
    EXPECT_TRUE(env.preloaded.contains(QStringLiteral("/home")));
    env.shareLink.set(QStringLiteral("tok"));
    // A signed-in user has no business on /login and is redirected; with a token pending, the
    // redirect goes to its share page.
    router->go(QStringLiteral("/login"));
    EXPECT_EQ(router->currentLocation(), "/s/tok");
    EXPECT_EQ(env.shareLink.token(), QStringLiteral("tok")) << "only the share page empties it";
}

TEST_F(AppRouterTest, CompanionChecksReloadTheStatusPerLocationAndFollowItsAnswer)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    router->go(QStringLiteral("/companion/bookings"));
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/bookings"; });
    // The fake counts the invalidations, so this number tells how often the router asked for a
    // fresh status.
    EXPECT_EQ(env.statusInvalidations, 1);
    router->refresh();
    testsupport::drainEvents();
    EXPECT_EQ(env.statusInvalidations, 1) << "a repeated check of one location reuses the status";
    // Going elsewhere in between ends the check of the old location. Coming back is a new check,
    // and the count goes from 1 to 2.
    router->go(QStringLiteral("/home"));
    router->go(QStringLiteral("/companion/bookings"));
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/bookings"; });
    EXPECT_EQ(env.statusInvalidations, 2);

    // Sales turned off while a reservation is open: the flags changed, so the router re-checks.
    router->go(QStringLiteral("/companion/products/p1/reserve"));
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/products/p1/reserve"; });
    // The old flags are copied before the change because the signal carries both states, and the
    // router compares them to decide whether to check again.
    const RouterCompanionFlags before = env.status;
    env.status.salesEnabled = false;
    Q_EMIT env.companionStatusChanged(before, env.status);
    // Without sales the fake refuses locations containing /reserve, but /companion/bookings stays
    // allowed because the service is still enabled. The user therefore lands there and not on
    // /home.
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/bookings"; });

    // With every flag off the fake refuses all companion locations, the bookings included, so only
    // /home is left as a target.
    env.status = { false, false, false };
    router->go(QStringLiteral("/companion/provider"));
    testsupport::runUntil([&] { return router->currentLocation() == "/home"; });

    // Now companionStatus() throws instead of answering. The router has no flags to judge by, so
    // it does not open the booking.
    env.statusFails = true;
    router->go(QStringLiteral("/companion/bookings/5"));
    testsupport::runUntil([&] { return router->currentLocation() == "/home"; });
    EXPECT_EQ(env.peekCompanionLink(QStringLiteral("42")), QStringLiteral("/companion/bookings/5"))
        << "a failed status read keeps the link for later";
}

TEST_F(AppRouterTest, AStatusThatChangesNoFlagDoesNotRefresh)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    router->go(QStringLiteral("/companion/bookings"));
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/bookings"; });
    // Taken after the navigation has settled, so a difference at the end could only come from the
    // signal.
    const int loads = env.statusInvalidations;
    env.status = { false, false, false }; // what a re-check would now refuse
    Q_EMIT env.companionStatusChanged(RouterCompanionFlags { true, true, true }, RouterCompanionFlags { true, true, true });
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), "/companion/bookings");
    EXPECT_EQ(env.statusInvalidations, loads);
}

TEST_F(AppRouterTest, NavigationWaitsForTheCompanionStatusAndADisposedRouterShowsNothing)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    // While this is set, companionStatus() waits for it, which holds the navigation open until the
    // test answers. Until then the old location stays current.
    env.pendingStatus = std::make_shared<Completer<RouterCompanionFlags>>();
    router->go(QStringLiteral("/companion/bookings"));
    testsupport::drainEvents();
    EXPECT_EQ(router->currentLocation(), "/home");
    env.pendingStatus->complete(RouterCompanionFlags { true, true, true });
    testsupport::runUntil([&] { return router->currentLocation() == "/companion/bookings"; });

    // A second check needs a new completer, since the first one is already completed.
    env.pendingStatus = std::make_shared<Completer<RouterCompanionFlags>>();
    router->go(QStringLiteral("/companion/delegates"));
    // The order is the point here: dispose first, then let the status arrive. The late permission
    // must neither move the location nor leave a remembered link.
    router->dispose();
    env.pendingStatus->complete(RouterCompanionFlags { true, true, true });
    testsupport::runUntilSettled();
    EXPECT_EQ(router->currentLocation(), "/companion/bookings");
    EXPECT_FALSE(env.hasCompanionLink());
}

TEST_F(AppRouterTest, RefreshFollowsOnlyItsOwnIdentity)
{
    env.signIn(QStringLiteral("42"), std::nullopt, 3);
    auto router = makeRouter();
    router->go(QStringLiteral("/posts/1"));
    // Tokens refreshed: same generation and user; the router re-runs the redirect and stays.
    env.signIn(QStringLiteral(" 42 "), std::nullopt, 3);
    // The user id now has spaces around it but still counts as 42, and the generation is still 3,
    // so the identity is unchanged.
    Q_EMIT env.sessionChanged();
    EXPECT_EQ(router->currentLocation(), "/posts/1");
    // Signed out: a new identity gets a new router, this one leaves its location alone.
    env.signOut(4);
    Q_EMIT env.sessionChanged();
    EXPECT_EQ(router->currentLocation(), "/posts/1");
    env.introVersion = 1;
    // The new router is never started: its first location is already decided on construction, here
    // /login because nobody is signed in and the intro is done.
    AppRouter next(env, &tabRefresh);
    EXPECT_EQ(next.initialLocation(), "/login");
}

TEST_F(AppRouterTest, EachTabKeepsItsOwnStack)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    MainShell *shell = router->shell();
    ASSERT_NE(shell, nullptr);
    router->go(QStringLiteral("/mine/settings"));
    // Branches are counted from 0: /home is 0, /groups is 2 and /mine is 4.
    EXPECT_EQ(router->currentBranchIndex(), 4);
    EXPECT_FALSE(shell->isTabBarShown());
    // Going straight to a sub-route also builds the root page beneath it, so the stack holds /mine
    // and /mine/settings.
    EXPECT_EQ(router->branchPages(4).size(), 2);

    router->goBranch(0, false);
    EXPECT_EQ(router->currentLocation(), "/home");
    EXPECT_TRUE(shell->isTabBarShown());
    router->goBranch(4, false);
    EXPECT_EQ(router->currentLocation(), "/mine/settings") << "switching back keeps the stack";

    // Tapping the selected tab again refreshes it and drops its pushed pages.
    refreshNow = 1000;
    // Goes through the shell, as a tap on the tab bar would. Tab 4 is already selected, so this
    // counts as a repeated tap and not as a switch.
    shell->selectDestination(4);
    EXPECT_EQ(router->currentLocation(), "/mine");
    EXPECT_EQ(tabRefresh.generation(4), 1);
    EXPECT_EQ(router->branchPages(4).size(), 1);
    refreshNow = 1200;
    shell->selectDestination(4);
    EXPECT_EQ(tabRefresh.generation(4), 1) << "a second tap within 500 ms is no new refresh";
    // The repeated taps touch the stack of their own tab alone; branch 0 still has just its root
    // page.
    EXPECT_EQ(router->branchPages(0).size(), 1);
    EXPECT_EQ(shell->branchStack(4)->currentWidget(), router->currentPage());

    // Top-level pages stack above the shell and pop back to it.
    router->go(QStringLiteral("/home/hall-of-fame"));
    EXPECT_EQ(router->rootPages().size(), 1);
    // The help page takes the place of the hall of fame above the shell, because go() replaces
    // root pages and does not pile them up.
    router->go(QStringLiteral("/mine/help"));
    EXPECT_EQ(router->rootPages().size(), 1) << "a root-navigator sub-route opens above the shell";
    router->goBranch(2, false);
    EXPECT_EQ(router->currentLocation(), "/groups");
}

TEST_F(AppRouterTest, PushKeepsTheRouteArgumentAndGivesThePagesResult)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    // The task returned by push stays open as long as the page does and finishes with the value
    // given to pop.
    auto pushed = router->push(QStringLiteral("/posts/8"), QVariant(QStringLiteral("ctx")));
    auto *page = qobject_cast<QLabel *>(router->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), QStringLiteral("post 8"));
    EXPECT_EQ(page->property("extra").toString(), QStringLiteral("ctx"));
    EXPECT_EQ(router->navigatorOf(page), router->rootNavigator());
    // The pop is queued because runTask holds this function until the push has finished; a pop
    // written after it would never be reached.
    QTimer::singleShot(0, router.get(), [&] { router->pop(QVariant(5)); });
    EXPECT_EQ(testsupport::runTask(std::move(pushed)).toInt(), 5);
    EXPECT_EQ(router->currentLocation(), "/home");

    // The pattern matches, but the builder returns nullptr for this id, so the router falls back
    // to a text page.
    router->go(QStringLiteral("/posts/not-a-number"));
    EXPECT_NE(qobject_cast<PlainTextPage *>(router->currentPage()), nullptr);
    // A pattern the route table does not hold is refused, and the caller learns it from the return
    // value.
    EXPECT_FALSE(router->registerPage(QStringLiteral("/unknown"), [](const RouteState &) { return nullptr; }));
    router->go(QStringLiteral("/home/activity"));
    EXPECT_EQ(qobject_cast<PlainTextPage *>(router->currentPage())->text(),
        QStringLiteral("请从有效活动 Banner 进入活动详情"));
}

TEST_F(AppRouterTest, GoingToTheShownLocationRebuildsThePageOnlyForADifferentArgument)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    router->go(QStringLiteral("/posts/3"));
    // A QPointer becomes null when its page is deleted. The comparisons below then stay meaningful
    // even if a new page is allocated at the address of the old one.
    QPointer<QWidget> bare = router->currentPage();
    router->go(QStringLiteral("/posts/3"));
    EXPECT_EQ(router->currentPage(), bare.data()) << "the same place and no argument keep the page";

    router->go(QStringLiteral("/posts/3"), QVariant(QStringLiteral("a")));
    QPointer<QWidget> withA = router->currentPage();
    EXPECT_NE(withA.data(), bare.data());
    EXPECT_EQ(withA->property("extra").toString(), QStringLiteral("a"));
    // This is a separate QVariant with equal content. Arguments are compared by value, so the page
    // is kept.
    router->go(QStringLiteral("/posts/3"), QVariant(QStringLiteral("a")));
    EXPECT_EQ(router->currentPage(), withA.data());
    router->go(QStringLiteral("/posts/3"), QVariant(QStringLiteral("b")));
    EXPECT_EQ(router->currentPage()->property("extra").toString(), QStringLiteral("b"));
}

TEST_F(AppRouterTest, AGuardedDoublePushOpensThePageOnce)
{
    env.signIn(QStringLiteral("42"));
    auto router = makeRouter();
    QPointer<RouteNavigator> navigator = router->branchNavigator(0);
    // The first push is still open when the second arrives, so the second is dropped and finishes
    // with an invalid QVariant. The page appears among the root pages although it was pushed
    // through the navigator of branch 0.
    auto first = GuardedNavigation::pushGuarded(navigator, QStringLiteral("/posts/1"));
    auto second = GuardedNavigation::pushGuarded(navigator, QStringLiteral("/posts/1"));
    EXPECT_FALSE(testsupport::runTask(std::move(second)).isValid());
    EXPECT_EQ(router->rootPages().size(), 1);
    // A pop without a value also gives an invalid result, so the results alone cannot tell the two
    // pushes apart; the page count above does.
    router->pop();
    EXPECT_FALSE(testsupport::runTask(std::move(first)).isValid());
    auto again = GuardedNavigation::pushGuarded(navigator, QStringLiteral("/posts/2"));
    EXPECT_EQ(router->currentLocation(), "/posts/2") << "after going back the next push works at once";
    router->pop();
    // Runs the last push to its end while the router still exists.
    testsupport::runTask(std::move(again));
}

} // namespace
