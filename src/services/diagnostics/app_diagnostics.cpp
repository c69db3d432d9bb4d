/*
 * Builds the support report as a single string of labelled lines and sections. An
 * AppDiagnosticsSources value carries the callables and the optional error log: defaults() sets
 * the version reader and the appearance summary, and over() adds the log to them.
 * collectAppDiagnostics awaits the version first and reads the configuration and the summaries
 * afterwards, so those show the state at the end of the wait. A source that is not set yields a
 * fixed text instead of a missing section.
 */
#include "services/diagnostics/app_diagnostics.h"

#include "async/with_timeout.h"
#include "config/app_config.h"
#include "services/diagnostics/appearance_read_diagnostics.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"

#include <chrono>

namespace {

QCoro::Task<QString> readApplicationVersion()
{
    // The build's own settings: the package information of this client is what it was built with.
    co_return AppConfig::current().versionLabel();
}

QString environmentLabel(const QString &environment)
{
    if (environment == QLatin1String("prod"))
        return QStringLiteral("生产");
    // The developer build's, which talks to the local platform.
    if (environment == QLatin1String("local"))
        return QStringLiteral("本地");
    // Another name is shown as configured, so "staging" stays "staging".
    return environment;
}

} // namespace

AppDiagnosticsSources AppDiagnosticsSources::defaults()
{
    AppDiagnosticsSources sources;
    sources.readVersion = readApplicationVersion;
    sources.appearanceSummary = []() { return AppearanceReadDiagnostics::summary(); };
    return sources;
}

AppDiagnosticsSources AppDiagnosticsSources::over(std::shared_ptr<const DiagnosticErrors> errors)
{
    AppDiagnosticsSources sources = defaults();
    sources.errors = std::move(errors);
    return sources;
}

QCoro::Task<QString> collectAppDiagnostics(QString page, AppDiagnosticsSources sources)
{
    QString version;
    try {
        // Calling an empty std::function would throw, so an unset reader is skipped and leaves
        // version empty.
        if (sources.readVersion)
            version = co_await withTimeout(sources.readVersion(), std::chrono::seconds(3));
    } catch (...) {
        // A failed or slow read only changes the version line.
        version.clear();
    }
    // Catches three cases at once: no reader, a failed or timed-out read, and a reader that
    // returned an empty text.
    if (version.isEmpty())
        version = QStringLiteral("读取失败");
    const AppConfig &config = AppConfig::current();
    const QString appearance = sources.appearanceSummary ? sources.appearanceSummary() : QStringLiteral("无近期装扮读取错误");
    const QString errors = sources.errors ? sources.errors->summary() : QStringLiteral("无近期请求错误");
    const QString alerts = sources.errors ? sources.errors->alerts().summary() : QStringLiteral("无近期提醒记录");
    co_return QStringLiteral("环境：") + environmentLabel(config.environment) + QStringLiteral("\n版本：") + version
        + QStringLiteral("\n构建模式：") + AppConfig::buildType() + QStringLiteral("\n平台：") + config.platform
        + QStringLiteral("\n渠道：") + config.channel + QStringLiteral("\n页面：") + page
        + QStringLiteral("\n近期接口错误：\n") + errors + QStringLiteral("\n消息提醒（UTC）：\n") + alerts
        + QStringLiteral("\n装扮读取诊断：\n") + appearance;
}
