/*
 * Turns the build's macros into one process-wide configuration and derives URLs and labels from
 * it. The configuration is made on first use, and an override replaces it in place.
 */
#include "config/app_config.h"

#include "config/build_config.h"

QString AppConfig::withoutTrailingSlash(QString origin)
{
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString AppConfig::apiBaseUrl() const
{
    return withoutTrailingSlash(apiOrigin) + QStringLiteral("/api/v1");
}

QString AppConfig::apiV2BaseUrl() const
{
    return withoutTrailingSlash(apiOrigin) + QStringLiteral("/api/v2");
}

QString AppConfig::buildType()
{
    return QStringLiteral(MAROVANE_BUILD_TYPE);
}

QString AppConfig::versionLabel() const
{
    const QString trimmed = version.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return buildNumber.isEmpty() ? trimmed : trimmed + QStringLiteral(" (") + buildNumber + QLatin1Char(')');
}

std::optional<int> AppConfig::parseNetworkTimeout(const QString &text)
{
    bool ok = false;
    // Text that is not a number or overflows int clears ok, so "3s" and "" give none, as do "0"
    // and "-5"; " 3000 " gives 3000.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

namespace {

AppConfig buildConfig()
{
    // The values are positional and must follow the field order of AppConfig. The trimmed ones
    // treat a blank macro as empty.
    return AppConfig {
        QStringLiteral(MAROVANE_BUILD_API_ORIGIN),
        QStringLiteral(MAROVANE_BUILD_WEB_ORIGIN),
        QStringLiteral(MAROVANE_BUILD_ENVIRONMENT),
        QStringLiteral(MAROVANE_BUILD_CHANNEL),
        QStringLiteral(MAROVANE_BUILD_VERSION),
        QStringLiteral("windows"),
        AppConfig::parseNetworkTimeout(QStringLiteral(MAROVANE_BUILD_NETWORK_TIMEOUT)),
        QStringLiteral(MAROVANE_BUILD_NUMBER).trimmed(),
        QStringLiteral("service@marovane.com"),
        QStringLiteral(MAROVANE_BUILD_IM_ENDPOINT).trimmed(),
    };
}

AppConfig &processConfig()
{
    static AppConfig config = buildConfig();
    return config;
}

} // namespace

const AppConfig &AppConfig::current()
{
    return processConfig();
}

void AppConfig::overrideCurrent(AppConfig config)
{
    processConfig() = std::move(config);
}
