#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class PageNavigation;
class ProviderContainer;
class QWidget;

// What every sign-in screen is built with. All three must outlive the pages.
struct AuthPageContext final {
    ProviderContainer &container;
    PageNavigation &navigation; // the router's one handle
    Clock &clock; // the code countdowns and the setup and binding expiries
    // The consent identity of the legal release in force; the legal runtime's unless a test replaces it.
    std::function<std::optional<QString>()> consentIdentity;
    // The sign-in's own step over the legal runtime, which navigation knows nothing of: when the scope has an
    // update the user has not accepted, shows its update page above page until it is closed. True when the
    // feature may go on.
    std::function<QCoro::Task<bool>(QWidget *page, QString scope)> ensureLegalScope;

    [[nodiscard]] std::optional<QString> currentConsentIdentity() const;
};
