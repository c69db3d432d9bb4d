#pragma once

#include "providers/provider.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Opens the address of a home banner or category operation in the external browser, but only an https
// address on the platform's own web domain (or any subdomain of it) on port 443 without user information:
// a banner can never send the user to another site or smuggle credentials into the address.
class BannerUrlOpener final {
public:
    // Hands the address to the platform's external application; true when it was accepted.
    using Launch = std::function<bool(const QUrl &)>;

    explicit BannerUrlOpener(QString webDomain, Launch launch = {});

    // True when the address was handed to the external browser; false for an address refused by the rules
    // above, a launch the system refused, or a launch that threw.
    [[nodiscard]] QCoro::Task<bool> open(std::optional<QString> text) const;
    // The address to launch for the text, or none when the rules refuse it.
    [[nodiscard]] std::optional<QUrl> acceptedUrl(const QString &text) const;

    [[nodiscard]] QString webDomain() const { return m_webDomain; }

    // The service's web domain of this build: the host of the web origin without a leading "www.", of which
    // the API origin is a subdomain.
    [[nodiscard]] static QString platformWebDomain();

private:
    QString m_webDomain;
    Launch m_launch;
};

// One opener for the process, over the desktop's browser launcher.
extern const Provider<std::shared_ptr<BannerUrlOpener>> bannerUrlOpenerProvider;
