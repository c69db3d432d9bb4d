/*
 * Registers a factory for each sign-in route with the router. Every factory builds a fresh page
 * with a fresh context from the same container, navigation handle, clock and legal runtime. Routes
 * that need an argument check the route state's extra first and fall back to the login factory, so
 * opening them without it still gives a usable page.
 */
#include "pages/auth/auth_page_routes.h"

#include "pages/auth/find_password_page.h"
#include "pages/auth/login_page.h"
#include "pages/auth/password_setup_page.h"
#include "pages/auth/provider_phone_binding_page.h"
#include "pages/auth/register_page.h"
#include "pages/auth/reset_password_page.h"
#include "pages/legal/remote_legal_host.h"
#include "providers/provider_container.h"
#include "services/auth/third_party_auth_providers.h"
#include "services/legal/legal_runtime_provider.h"
#include "routes/app_router.h"
#include "viewmodels/auth/password_setup_args.h"

#include <memory>

void AuthPageRoutes::registerPages(AppRouter &router, ProviderContainer &container, Clock &clock)
{
    // The router's handle lives as long as the router and its pages.
    PageNavigation *navigation = router.pageNavigation();
    // Read once here and shared by all the pages through the captured pointer.
    std::shared_ptr<LegalRuntime> legal = container.read(legalRuntimeProvider);
    ProviderContainer *providers = &container;
    Clock *time = &clock;
    // Captures pointers by value, since the factories run long after this function has returned
    // and its locals are gone.
    const auto context = [navigation, legal, providers, time] {
        // The context holds references to the container, navigation and clock, so these must
        // outlive each page built from it.
        return AuthPageContext { *providers, *navigation, *time, {},
            [legal](QWidget *page, QString scope) { return ensureRemoteLegalScope(page, legal, std::move(scope)); } };
    };
    // Shared by "/login" and the fallbacks below, so both give the same page.
    const auto login = [context] { return new LoginPage(std::make_unique<LoginViewModel>(context())); };

    router.registerPage(QStringLiteral("/login"), [login](const RouteState &) { return login(); });
    router.registerPage(
        QStringLiteral("/register"), [context](const RouteState &) { return new RegisterPage(context()); });
    router.registerPage(QStringLiteral("/find-password"),
        [context](const RouteState &) { return new FindPasswordPage(context()); });
    // Signed-out visitors never get here: the redirect sends them to "/login".
    router.registerPage(QStringLiteral("/reset-password"),
        [context](const RouteState &) { return new ResetPasswordPage(context()); });
    // The return type is spelled out because the two branches return different page classes, from
    // which a lambda cannot deduce one type.
    router.registerPage(QStringLiteral("/password-setup"), [context, login](const RouteState &state) -> QWidget * {
        if (!state.extra.canConvert<PasswordSetupArgs>())
            return login();
        return new PasswordSetupPage(context(), state.extra.value<PasswordSetupArgs>());
    });
    // Reachable only in builds that offer outside accounts; the desktop's empty set always shows the login page.
    router.registerPage(QStringLiteral("/provider-phone-binding"), [context, login, providers](const RouteState &state) -> QWidget * {
        // Asked on each visit, not at registration. Both conditions must hold: an offer of outside
        // accounts and an extra of the right type.
        if (!providers->read(thirdPartyAuthCapabilitiesProvider).hasAny()
            || !state.extra.canConvert<ProviderPhoneBindingArgs>())
            return login();
        return new ProviderPhoneBindingPage(context(), state.extra.value<ProviderPhoneBindingArgs>());
    });
}
