#pragma once

#include <QString>

#include <functional>
#include <optional>

class AuthPageNavigator;
class Clock;
class ProviderContainer;

// What every sign-in screen is built with. All three must outlive the pages.
struct AuthPageContext final {
    ProviderContainer &container;
    AuthPageNavigator &navigator;
    Clock &clock; // the code countdowns and the setup and binding expiries
    // The consent identity of the legal release in force; the legal runtime's unless a test replaces it.
    std::function<std::optional<QString>()> consentIdentity;

    [[nodiscard]] std::optional<QString> currentConsentIdentity() const;
};
