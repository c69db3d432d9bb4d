/*
 * Turns the text of a banner link into a URL, checks it against one web domain and hands it to a
 * launcher. In open(), acceptedUrl() decides first, and the launcher runs only for a URL it
 * returned. The domain is fixed at construction; the provider takes it from the configured web
 * origin.
 */
#include "services/home/banner_url_opener.h"

#include "config/app_config.h"

#include <QDesktopServices>

namespace {

constexpr int kBannerHttpsPort = 443;

bool launchInSystemBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace

BannerUrlOpener::BannerUrlOpener(QString webDomain, Launch launch)
    : m_webDomain(std::move(webDomain).trimmed().toLower())
    , m_launch(launch ? std::move(launch) : Launch(launchInSystemBrowser))
{
}

std::optional<QUrl> BannerUrlOpener::acceptedUrl(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // Without a domain nothing is accepted; otherwise the suffix test below would shrink to a lone
    // dot and pass a host that ends in one.
    if (trimmed.isEmpty() || m_webDomain.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    if (url.scheme() != QStringLiteral("https"))
        return std::nullopt;
    // An empty user name before "@" still counts as user information.
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        return std::nullopt;
    // port() returns its argument when the URL names no port, so a missing port and ":443" pass
    // while ":8443" is refused.
    if (url.port(kBannerHttpsPort) != kBannerHttpsPort)
        return std::nullopt;
    const QString host = url.host().toLower();
    // The added dot keeps the match on a label boundary: for example.com, shop.example.com passes
    // and badexample.com does not.
    if (host != m_webDomain && !host.endsWith(QLatin1Char('.') + m_webDomain))
        return std::nullopt;
    return url;
}

QCoro::Task<bool> BannerUrlOpener::open(std::optional<QString> text) const
{
    const std::optional<QUrl> url = acceptedUrl(text.value_or(QString()));
    if (!url)
        co_return false;
    try {
        co_return m_launch(*url);
    } catch (...) {
        co_return false;
    }
}

QString BannerUrlOpener::platformWebDomain()
{
    QString host = QUrl(AppConfig::current().webOrigin).host().toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

const Provider<std::shared_ptr<BannerUrlOpener>> bannerUrlOpenerProvider("bannerUrlOpenerProvider",
    [](Ref &) { return std::make_shared<BannerUrlOpener>(BannerUrlOpener::platformWebDomain()); });
