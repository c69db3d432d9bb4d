/*
 * Checks how the provider container creates, keeps and replaces routers, and what the real
 * environment and the bindings feed into them. Tests change the session through the store, drain
 * the events and read routerRefProvider again: the same pointer means the router was kept, another
 * one that the identity changed. Status answers come from overridden bindings where a test needs
 * to control them.
 */
#include "routes/router_providers.h"

#include "components/offline/primary_offline_status.h"
#include "pages/shell/main_shell.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_page_registry.h"
#include "routes/app_router.h"
#include "stores/navigation/pending_share_link.h"
#include "routes/provider_router_environment.h"
#include "routes/router_bindings.h"
#include "stores/offline/offline_status_source.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/onboarding/intro_guide_providers.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Signs in through the real session store without persisting anything. Calling it again for the
// same user with another access value acts as a token refresh.
void signIn(ProviderContainer &container, const QString &userId, const QString &access = QStringLiteral("a1"))
{
    container.read(sessionStoreProvider.notifier())
        ->setSession(access, QStringLiteral("entry_home"), QStringLiteral("r1"),
            {.persist = false, .startsNewAuthentication = false, .userId = userId});
}

TEST(RouterProvidersTest, NewRouterForEveryIdentityAndTheSameForATokenRefresh)
{
    ProviderContainer container({initialIntroGuideVersionProvider.overrideWithValue(0)});
    const std::shared_ptr<AppRouter> signedOut = container.read(routerRefProvider);
    ASSERT_TRUE(signedOut);
    // Generation 0 is the identity before any sign-in.
    EXPECT_EQ(signedOut->identity().generation, 0);
    EXPECT_EQ(signedOut->initialLocation(), QStringLiteral("/intro")); // the intro guide was never completed

    signIn(container, QStringLiteral(" 7 "));
    // The session change reaches the router provider through the event loop, so the provider is
    // read again only after draining.
    testsupport::drainEvents();
    const std::shared_ptr<AppRouter> first = container.read(routerRefProvider);
    EXPECT_NE(first, signedOut);
    // The test still holds a shared_ptr, so the old object exists and can be asked; this checks
    // disposal and not destruction.
    EXPECT_FALSE(signedOut->isAlive()); // disposed before the new one is used
    // The spaces around the id are trimmed when the identity is taken, so the plain "7" below is
    // the same user.
    EXPECT_EQ(first->identity().userId, QStringLiteral("7"));
    EXPECT_EQ(first->initialLocation(), QStringLiteral("/home"));

    // A token refresh of the same user keeps the router.
    signIn(container, QStringLiteral("7"), QStringLiteral("a2"));
    testsupport::drainEvents();
    EXPECT_EQ(container.read(routerRefProvider), first);
    EXPECT_TRUE(first->isAlive());

    container.read(sessionStoreProvider.notifier())->clear();
    testsupport::drainEvents();
    // Signing out changes the identity just as signing in does, so the router is replaced once
    // more.
    const std::shared_ptr<AppRouter> afterSignOut = container.read(routerRefProvider);
    EXPECT_NE(afterSignOut, first);
    EXPECT_FALSE(first->isAlive());
}

TEST(RouterProvidersTest, PendingLinksOutliveTheRouterButBelongToTheirContainerOnly)
{
    ProviderContainer container;
    ProviderContainer other;
    // Both links are stored with the container and not in the environment object, which is what
    // lets a second environment see them.
    ProviderRouterEnvironment first(container, RouterBindings {});
    first.pendingShareLink().set(QStringLiteral("share-1"));
    // Without a user the link is open to anyone, so the peek for user 7 below may return it.
    first.rememberCompanionLink(QStringLiteral("/companion/products/p1"), std::nullopt);

    // A router rebuilt over the same container finds both links.
    ProviderRouterEnvironment rebuilt(container, RouterBindings {});
    EXPECT_EQ(rebuilt.pendingShareLink().token(), QStringLiteral("share-1"));
    EXPECT_EQ(rebuilt.peekCompanionLink(QStringLiteral("7")), QStringLiteral("/companion/products/p1"));

    // Another container (another test, or a restart) starts without them.
    ProviderRouterEnvironment elsewhere(other, RouterBindings {});
    EXPECT_EQ(elsewhere.pendingShareLink().token(), std::nullopt);
    EXPECT_EQ(elsewhere.peekCompanionLink(QStringLiteral("7")), std::nullopt);
    // Peeking does not consume the link, and the miss in the other container did not touch it
    // either.
    EXPECT_EQ(rebuilt.peekCompanionLink(QStringLiteral("7")), QStringLiteral("/companion/products/p1"));
}

TEST(RouterProvidersTest, BindingsDecideTheIntroVersionAndTheCompanionGate)
{
    ProviderContainer container({routerBindingsProvider.overrideWith([](Ref &) {
        RouterBindings bindings;
        // Stands in for the stored intro version, so the signed-out start below is /login and not
        // /intro.
        bindings.completedIntroVersion = [](ProviderContainer &) { return 1; };
        bindings.companionStatus = [](ProviderContainer &) -> QCoro::Task<CompanionStatus> {
            CompanionStatus status;
            // The other fields keep their defaults, which leaves a user who may look at past
            // bookings but not make new ones.
            status.historyEnabled = true;
            co_return status;
        };
        return bindings;
    })});
    EXPECT_EQ(container.read(routerRefProvider)->initialLocation(), QStringLiteral("/login"));

    signIn(container, QStringLiteral("8"));
    testsupport::drainEvents();
    // The sign-in replaced the router, so it has to be read again; the one that started on /login
    // is disposed.
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    router->start();
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/home"); });
    // History only: a reservation is refused and sent to the bookings.
    router->go(QStringLiteral("/companion/products/p1/reserve"));
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/companion/bookings"); });
}

TEST(RouterProvidersTest, ACompanionPushWaitingForTheStatusSurvivesSessionRefreshes)
{
    // The status request of the check answers late; meanwhile the session changes within the identity.
    auto pending = std::make_shared<std::shared_ptr<Completer<CompanionStatus>>>();
    // The lambdas copy the outer pointer and share the slot it points to. That way the test can
    // put a new completer into the slot for each case, long after the bindings were built.
    ProviderContainer container({routerBindingsProvider.overrideWith([pending](Ref &) {
        RouterBindings bindings;
        bindings.completedIntroVersion = [](ProviderContainer &) { return 1; };
        bindings.companionStatus = [pending](ProviderContainer &) -> QCoro::Task<CompanionStatus> {
            // The copy keeps the completer alive over the co_await, since the test empties the
            // slot right after completing it.
            const std::shared_ptr<Completer<CompanionStatus>> waiting = *pending;
            // An empty slot answers at once, so checks outside the waiting phase are not held up.
            if (!waiting)
                co_return CompanionStatus::fromJson(Json { { "enabled", true }, { "history_enabled", true } });
            CompanionStatus status = co_await waiting->future();
            co_return status;
        };
        return bindings;
    })});
    signIn(container, QStringLiteral("8"));
    testsupport::drainEvents();
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    router->start();
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/home"); });

    // What happens to the session between the push and the status answer. User 8 stays signed in
    // throughout; only the access token changes, once or twice.
    const struct {
        const char *name;
        std::function<void()> meanwhile;
    } cases[] = {
        { "token refresh", [&] { signIn(container, QStringLiteral("8"), QStringLiteral("a2")); } },
        { "two refreshes", [&] {
              signIn(container, QStringLiteral("8"), QStringLiteral("a3"));
              signIn(container, QStringLiteral("8"), QStringLiteral("a4"));
          } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Brings each case back to the same starting point before a new completer goes into the
        // slot.
        router->go(QStringLiteral("/home"));
        testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/home"); });
        *pending = std::make_shared<Completer<CompanionStatus>>();
        // The push is now suspended in its status check, so its page does not exist yet and the
        // location has not moved.
        auto pushed = router->push(QStringLiteral("/companion/bookings/7"));
        testsupport::drainEvents();
        EXPECT_EQ(router->currentLocation(), QStringLiteral("/home")) << "shown only once the status allows it";

        row.meanwhile();
        testsupport::drainEvents();
        // A replaced router would have been disposed together with the waiting push, so the rest
        // of the case makes sense only on the same one.
        ASSERT_EQ(container.read(routerRefProvider), router) << "the same identity keeps its router";
        (*pending)->complete(CompanionStatus::fromJson(Json { { "enabled", true }, { "history_enabled", true } }));
        *pending = nullptr;
        testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/companion/bookings/7"); });
        // The push's own result still arrives when its page is popped.
        EXPECT_TRUE(router->pop(QStringLiteral("done")));
        // The value travels from pop through the original task, although the session was refreshed
        // while that task was waiting.
        EXPECT_EQ(testsupport::runTask(std::move(pushed)), QVariant(QStringLiteral("done")));
    }
}

TEST(RouterProvidersTest, RegisteredPagesAndTheOfflineSourceReachEveryRouter)
{
    // Shows the two ways to contribute pages. add() takes a single page function that is handed
    // the container when the page is built; addRegistrar() gets the router itself and can register
    // several patterns. Both are called before the container builds its router.
    AppPageRegistry::add(QStringLiteral("/mine/about"), [](ProviderContainer &, const RouteState &) -> QWidget * {
        return new QLabel(QStringLiteral("关于"));
    });
    AppPageRegistry::addRegistrar(QStringLiteral("help"), [](AppRouter &router, ProviderContainer &) {
        router.registerPage(QStringLiteral("/mine/help"), [](const RouteState &) -> QWidget * {
            return new QLabel(QStringLiteral("帮助"));
        });
    });
    ProviderContainer container;
    signIn(container, QStringLiteral("9"));
    testsupport::drainEvents();
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    router->start();
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/home"); });
    ASSERT_NE(router->shell(), nullptr);
    // Compares the pointers: the shell must use the very source of this container, not an equal
    // one of its own.
    EXPECT_EQ(router->shell()->offlineStatus()->source(), container.read(offlineStatusSourceProvider));

    router->go(QStringLiteral("/mine/about"));
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/mine/about"); });
    auto *page = qobject_cast<QLabel *>(router->currentPage());
    // A missing registration would most likely show up here, as the page would not be the expected
    // label.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), QStringLiteral("关于"));

    // The same check for the page that came in through the registrar.
    router->go(QStringLiteral("/mine/help"));
    testsupport::runUntil([&] { return router->currentLocation() == QStringLiteral("/mine/help"); });
    auto *help = qobject_cast<QLabel *>(router->currentPage());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("帮助"));
}

} // namespace
