/*
 * Sends an AppRouter through the sign-in locations and checks by cast which page class becomes
 * current. Both tests build the same chain: fixture, fake environment on the fixture's clock,
 * router, page registration, start. Registration comes before start() because the first location
 * shown already needs one of those pages. From then on go() selects the page, and a location whose
 * condition is not met ends on the login page instead of an error.
 */
#include "auth_page_fixture.h"

#include "pages/auth/auth_page_routes.h"
#include "pages/auth/find_password_page.h"
#include "pages/auth/login_page.h"
#include "pages/auth/password_setup_page.h"
#include "pages/auth/register_page.h"
#include "pages/auth/reset_password_page.h"
#include "routes/app_router.h"
#include "routes/fake_router_environment.h"
#include "viewmodels/auth/provider_phone_binding_args.h"

#include <gtest/gtest.h>

using namespace authpagetest;

namespace {

TEST(AuthPageRoutesTest, EachSignInLocationBuildsItsPageAndArgumentlessOnesFallBackToLogin)
{
    AuthPageFixture f;
    FakeRouterEnvironment env { f.clock };
    env.introVersion = 1;
    PrimaryTabRefresh tabRefresh { [] { return qint64(0); } };
    AppRouter router(env, &tabRefresh);
    AuthPageRoutes::registerPages(router, *f.container, f.clock);
    router.start();
    testsupport::drainEvents();
    EXPECT_NE(qobject_cast<LoginPage *>(router.currentPage()), nullptr);

    router.go(QStringLiteral("/register"));
    EXPECT_NE(qobject_cast<RegisterPage *>(router.currentPage()), nullptr);
    router.go(QStringLiteral("/find-password"));
    EXPECT_NE(qobject_cast<FindPasswordPage *>(router.currentPage()), nullptr);
    // The argument travels as a QVariant; the same location without it is one of the fallback
    // cases below.
    router.go(QStringLiteral("/password-setup"), QVariant::fromValue(PasswordSetupArgs { QStringLiteral("pst"), {} }));
    EXPECT_NE(qobject_cast<PasswordSetupPage *>(router.currentPage()), nullptr);

    // Typed without its argument, and the binding page in a build without outside accounts, show the login page.
    for (const auto &[location, extra] : { std::pair { QStringLiteral("/password-setup"), QVariant() },
             std::pair { QStringLiteral("/provider-phone-binding"), QVariant() },
             std::pair { QStringLiteral("/provider-phone-binding"),
                 QVariant::fromValue(ProviderPhoneBindingArgs { QStringLiteral("st"), {} }) } }) {
        SCOPED_TRACE(location.toStdString());
        // Leaves the login page first. The previous round ended there, so without this step a go()
        // that did nothing would still pass.
        router.go(QStringLiteral("/register"));
        router.go(location, extra);
        EXPECT_NE(qobject_cast<LoginPage *>(router.currentPage()), nullptr);
    }
    // Ends the router while the environment, the tab refresh and the fixture it was given are
    // still alive.
    router.dispose();
}

TEST(AuthPageRoutesTest, ResetPasswordIsOnlyForASignedInUser)
{
    AuthPageFixture f;
    FakeRouterEnvironment env { f.clock };
    env.introVersion = 1;
    PrimaryTabRefresh tabRefresh { [] { return qint64(0); } };
    AppRouter router(env, &tabRefresh);
    AuthPageRoutes::registerPages(router, *f.container, f.clock);
    router.start();
    router.go(QStringLiteral("/reset-password"));
    EXPECT_NE(qobject_cast<LoginPage *>(router.currentPage()), nullptr);

    env.signIn(QStringLiteral("42"), QStringLiteral("entry_home"));
    // The sign-in happens in the environment, outside the router, so refresh() is called before
    // the location that was just refused is requested again.
    router.refresh();
    router.go(QStringLiteral("/reset-password"));
    EXPECT_NE(qobject_cast<ResetPasswordPage *>(router.currentPage()), nullptr);
    router.dispose();
}

} // namespace
