/*
 * Supplies the about page with its version label, its library list and the badge switch. The
 * constructor takes version and build number from the current configuration, formats them through
 * the static versionText and stores the result as the state. The library list is fixed data that
 * needs no instance.
 */
#include "viewmodels/mine/about_view_model.h"

#include "config/app_config.h"
#include "utils/text.h"

QString AboutState::versionText() const
{
    // The state keeps none for a missing version; the substitute text is put in here, when the
    // label is asked for.
    return version.value_or(QStringLiteral("版本信息暂不可用"));
}

AboutViewModel::AboutViewModel(std::function<void()> showEnvironmentBadge, QObject *parent)
    : ScreenStateHolder(AboutState {}, {}, std::chrono::milliseconds(0), {}, parent)
    , m_showEnvironmentBadge(std::move(showEnvironmentBadge))
{
    const AppConfig &config = AppConfig::current();
    setState(AboutState { versionText(config.version, config.buildNumber) });
}

void AboutViewModel::showEnvironmentBadge() const
{
    // Calling an empty std::function throws std::bad_function_call, and the constructor's default
    // argument is empty.
    if (m_showEnvironmentBadge)
        m_showEnvironmentBadge();
}

void AboutViewModel::showActionError(const QString &)
{
}

std::optional<QString> AboutViewModel::versionText(const QString &version, const QString &buildNumber)
{
    const QString trimmed = Text::trim(version);
    // A blank version gives none even when there is a build number. " 1.0.0 " with "12" gives
    // "1.0.0 (12)"; with a blank build it gives "1.0.0".
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString build = Text::trim(buildNumber);
    return build.isEmpty() ? trimmed : trimmed + QStringLiteral(" (") + build + QStringLiteral(")");
}

QList<OpenSourceLibrary> AboutViewModel::libraries()
{
    return {
        { QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0 或 GPL-2.0"), QStringLiteral("https://www.qt.io"),
            QStringLiteral("/usr/share/doc/libqt6core6/copyright") },
        { QStringLiteral("QCoro"), QStringLiteral("MIT"), QStringLiteral("https://qcoro.github.io"),
            QStringLiteral("/usr/share/doc/libqcoro6core0/copyright") },
        { QStringLiteral("QtKeychain"), QStringLiteral("BSD-2-Clause"), QStringLiteral("https://github.com/frankosterfeld/qtkeychain"),
            QStringLiteral("/usr/share/doc/libqt6keychain1/copyright") },
        { QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0"), QStringLiteral("https://www.openssl.org"),
            QStringLiteral("/usr/share/doc/libssl3/copyright") },
        { QStringLiteral("SQLite"), QStringLiteral("Public Domain"), QStringLiteral("https://www.sqlite.org"),
            QStringLiteral("/usr/share/doc/libsqlite3-0/copyright") },
        { QStringLiteral("libqrencode"), QStringLiteral("LGPL-2.1+"), QStringLiteral("https://fukuchi.org/works/qrencode/"),
            QStringLiteral("/usr/share/doc/libqrencode4/copyright") },
        { QStringLiteral("zxing-cpp"), QStringLiteral("Apache-2.0"), QStringLiteral("https://github.com/zxing-cpp/zxing-cpp"),
            QStringLiteral("/usr/share/doc/libzxing2/copyright") },
        { QStringLiteral("nlohmann json"), QStringLiteral("MIT (Expat)"), QStringLiteral("https://github.com/nlohmann/json"),
            QStringLiteral("/usr/share/doc/nlohmann-json3-dev/copyright") },
    };
}
