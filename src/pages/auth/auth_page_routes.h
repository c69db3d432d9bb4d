#pragma once

class AppRouter;
class Clock;
class ProviderContainer;

// Plugs the sign-in and password screens into a router: "/login", "/register", "/find-password",
// "/reset-password", "/password-setup" and "/provider-phone-binding". The setup page needs its argument and the binding page its argument and a build that
// offers outside accounts; otherwise their routes show the login page. The container and the clock outlive the
// router.
class AuthPageRoutes final {
public:
    AuthPageRoutes() = delete;

    static void registerPages(AppRouter &router, ProviderContainer &container, Clock &clock);
};
