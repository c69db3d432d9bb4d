#pragma once

#include <QString>
#include <QStringList>

// Which outside-account providers ("weixin", "douyin", "apple") this build offers for sign-in and for binding in the
// account security settings. Both sets are empty on the desktop build.
struct ThirdPartyAuthCapabilities final {
    QStringList loginProviders;
    QStringList bindingProviders;
    // The account security settings list the provider rows (with their bound state) even when none can be bound.
    bool providerRowsShown = true;

    // The router offers the phone-binding page only then.
    [[nodiscard]] bool hasAny() const { return !loginProviders.isEmpty(); }
    [[nodiscard]] bool supports(const QString &provider) const { return loginProviders.contains(provider); }
    [[nodiscard]] bool canManageAccountBinding(const QString &provider) const
    {
        return bindingProviders.contains(provider);
    }

    // This build's constant.
    [[nodiscard]] static ThirdPartyAuthCapabilities desktop() { return {}; }

    friend bool operator==(const ThirdPartyAuthCapabilities &, const ThirdPartyAuthCapabilities &) = default;
};
