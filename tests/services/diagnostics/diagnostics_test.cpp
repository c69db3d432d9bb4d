/*
 * Covers the text a user can hand to support: sanitised error fields, the log of failed requests,
 * the log of message alerts, and the report that joins them with build facts. Requests reach the
 * error log through an interceptor on the HTTP client, or through a direct call to record. Both
 * logs work with an epoch: an entry is stamped with the epoch it began in, and clearing starts a
 * new one, so late entries of an earlier account fall away. The report reads the log it is given,
 * while the app configuration and the appearance lines are shared by the process.
 */
#include "services/diagnostics/app_diagnostics.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/diagnostic_sanitizer.h"
#include "services/diagnostics/message_alert_diagnostics.h"

#include "config/app_config.h"
#include "config/build_config.h"
#include "platform/http/http_client.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QString sanitized(const QString &text)
{
    // The sanitiser takes a pointer to a JSON value, as found in a response body, so plain text
    // has to be wrapped as a JSON string first.
    const Json value(text.toStdString());
    return DiagnosticSanitizer::message(&value);
}

TEST(DiagnosticSanitizerTest, Messages)
{
    // A credential word hides the whole message, in any letter case but only as a whole word, so
    // "tokens" passes. Phone numbers, links and mail addresses lose just their own part. The
    // ideographic space U+3000 ends a link like an ordinary one. A run such as line break and tab
    // shrinks to one space, the direction mark U+202E becomes a space too, and text with nothing
    // left counts as not returned.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Invalid TOKEN supplied"), QStringLiteral("[包含凭据信息，已隐藏]")},
        {QStringLiteral("missing refresh_token"), QStringLiteral("[包含凭据信息，已隐藏]")},
        {QStringLiteral("tokens are fine"), QStringLiteral("tokens are fine")},
        {QStringLiteral("请联系13812345678处理"), QStringLiteral("请联系[手机号已隐藏]处理")},
        {QStringLiteral("见 https://x.cn/a?b=1 说明"), QStringLiteral("见 [链接已隐藏] 说明")},
        {QStringLiteral("见 www.x.cn\u3000说明"), QStringLiteral("见 [链接已隐藏] 说明")},
        {QStringLiteral("发至 a.b@c.com 了"), QStringLiteral("发至 [邮箱已隐藏] 了")},
        {QStringLiteral("验证码： 123456 已发送"), QStringLiteral("验证码[已隐藏] 已发送")},
        {QStringLiteral(" a\n\tb\u202ec "), QStringLiteral("a b c")},
        {QStringLiteral("   "), QStringLiteral("未返回")},
        {QStringLiteral("\u0001\u0002"), QStringLiteral("未返回")},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(sanitized(input), expected);
    }
    // 300 characters are cut to 256 plus an ellipsis. Each takes three bytes in UTF-8, so a limit
    // counted in bytes would fail here.
    EXPECT_EQ(sanitized(QString(300, QChar(0x4e2d))), QString(256, QChar(0x4e2d)) + QStringLiteral("…"));
    const Json number(5);
    EXPECT_EQ(DiagnosticSanitizer::message(&number), QStringLiteral("未返回"));
    EXPECT_EQ(DiagnosticSanitizer::message(nullptr), QStringLiteral("未返回"));
}

TEST(DiagnosticSanitizerTest, TraceIdCodeAndPath)
{
    // The second spelling, traceId, is used when trace_id is null. An absent or empty id reads as
    // not returned, whereas one that is present but malformed, with a space or as a number, reads
    // as hidden.
    EXPECT_EQ(DiagnosticSanitizer::traceId(Json{{"trace_id", "a-1_b"}}), QStringLiteral("a-1_b"));
    EXPECT_EQ(DiagnosticSanitizer::traceId(Json{{"trace_id", nullptr}, {"traceId", "t2"}}), QStringLiteral("t2"));
    EXPECT_EQ(DiagnosticSanitizer::traceId(Json{{"trace_id", ""}}), QStringLiteral("未返回"));
    EXPECT_EQ(DiagnosticSanitizer::traceId(Json{{"trace_id", "a b"}}), QStringLiteral("[已隐藏]"));
    EXPECT_EQ(DiagnosticSanitizer::traceId(Json{{"trace_id", 12}}), QStringLiteral("[已隐藏]"));
    EXPECT_EQ(DiagnosticSanitizer::traceId(Json()), QStringLiteral("未返回"));

    // A double counts when it is whole, so 40001.0 passes and 1.5 does not. Text may have a sign,
    // but a leading space or thirteen digits give no code.
    const std::vector<std::pair<Json, std::optional<qint64>>> codes
        = {{Json(40001), 40001}, {Json(40001.0), 40001}, {Json("40001"), 40001}, {Json("-7"), -7},
            {Json(1.5), std::nullopt}, {Json("1234567890123"), std::nullopt}, {Json(" 7"), std::nullopt}};
    for (const auto &[value, expected] : codes) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(DiagnosticSanitizer::code(&value), expected);
    }

    EXPECT_EQ(DiagnosticSanitizer::path(QUrl(QStringLiteral("http://h/api/v1/me"))), QStringLiteral("/api/v1/me"));
    EXPECT_EQ(DiagnosticSanitizer::path(QUrl(QStringLiteral("http://h"))), QStringLiteral("/"));
    const QString longPath = QStringLiteral("/") + QString(600, QLatin1Char('a'));
    // The slash counts towards the limit: of 601 characters, the slash and 511 letters remain
    // before the ellipsis.
    EXPECT_EQ(DiagnosticSanitizer::path(QUrl(QStringLiteral("http://h") + longPath)),
        longPath.left(512) + QStringLiteral("…"));
    EXPECT_EQ(DiagnosticSanitizer::path(QUrl()), QStringLiteral("路径不可用"));
}

class DiagnosticErrorsTest : public ::testing::Test {
protected:
    FakeApiServer server;
    // Shared, because the client keeps it as an interceptor while the test reads the same object.
    std::shared_ptr<DiagnosticErrors> errors = std::make_shared<DiagnosticErrors>();

    std::unique_ptr<HttpClient> client()
    {
        HttpClientOptions options;
        options.baseUrl = server.baseUrl();
        auto http = std::make_unique<HttpClient>(options);
        http->addInterceptor(errors);
        return http;
    }

    void send(HttpClient &http, const QString &method, const QString &path)
    {
        // The outcome is read from the log, so an HttpError is expected and dropped here; any
        // other exception still fails the test.
        try {
            (void)runTask(http.request(path, method));
        } catch (const HttpError &) {
        }
    }
};

TEST_F(DiagnosticErrorsTest, RecordsFailuresNotSuccesses)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/ok"), FakeResponse::envelope(Json::object()));
    // The status is 200, so it is the code in the body that makes this a failure, and the code
    // arrives as text.
    server.on(QStringLiteral("GET"), QStringLiteral("/text-code"),
        FakeResponse::json(200, Json{{"code", "40001"}, {"message", "余额不足"}, {"trace_id", "tr1"}}));
    // An empty body leaves no fields to read, so the entry keeps the method and path and fills the
    // rest with the placeholder.
    server.on(QStringLiteral("POST"), QStringLiteral("/broken"), FakeResponse::raw(500, ""));
    auto http = client();
    send(*http, QStringLiteral("GET"), QStringLiteral("/ok"));
    EXPECT_EQ(errors->summary(), QStringLiteral("无近期请求错误"));
    send(*http, QStringLiteral("GET"), QStringLiteral("/text-code"));
    send(*http, QStringLiteral("POST"), QStringLiteral("/broken"));
    const QStringList entries = errors->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], QStringLiteral("接口：GET /text-code\ntrace_id：tr1\ncode：40001\nmessage：余额不足"));
    EXPECT_EQ(entries[1], QStringLiteral("接口：POST /broken\ntrace_id：未返回\ncode：未返回\nmessage：未返回"));
    EXPECT_EQ(errors->summary(), entries.join(QStringLiteral("\n\n")));

    // A cancelled request is never recorded.
    auto token = std::make_shared<CancelToken>();
    // Cancelled before the request starts, and the log must still hold the two earlier entries.
    token->cancel();
    try {
        (void)runTask(http->request(QStringLiteral("/ok"), QStringLiteral("GET"), {}, Json::object(), {}, token));
    } catch (const HttpError &) {
    }
    EXPECT_EQ(errors->entries().size(), 2);
}

TEST_F(DiagnosticErrorsTest, KeepsTheLastTen)
{
    RequestOptions request;
    request.baseUrl = QStringLiteral("http://h");
    // No client is involved here, so the epoch has to be put on the request by hand for the entry
    // to count as current.
    request.setExtra(DiagnosticErrors::kEpochKey, errors->epoch());
    for (int i = 0; i < 11; ++i) {
        request.path = QStringLiteral("/e%1").arg(i);
        errors->record(request, Json{{"code", i + 1}});
    }
    const QStringList entries = errors->entries();
    ASSERT_EQ(entries.size(), 10);
    // Of /e0 to /e10 the oldest has been dropped. The line break in the compared text matters:
    // without it /e1 would also match /e10.
    EXPECT_TRUE(entries.first().startsWith(QStringLiteral("接口：GET /e1\n")));
    EXPECT_TRUE(entries.last().startsWith(QStringLiteral("接口：GET /e10\n")));
}

TEST_F(DiagnosticErrorsTest, LateErrorOfAnEarlierAccountIsDropped)
{
    // The delay leaves time to clear the log between the arrival of the request and its answer.
    server.on(QStringLiteral("GET"), QStringLiteral("/slow"),
        FakeResponse::json(500, Json{{"message", "late"}}).withDelay(30));
    auto http = client();
    auto late = http->request(QStringLiteral("/slow"));
    // Waits until the server has the request, so that it was sent under the epoch that clear is
    // about to end.
    runUntil([&]() { return server.requests().size() == 1; });
    // The log belongs to the fixture and outlives this function, so the listener holds the counter
    // by shared pointer and not by reference.
    auto cleared = std::make_shared<int>(0);
    errors->addClearListener([cleared]() { ++*cleared; });
    errors->alerts().record(QStringLiteral("playbackRequested"), errors->alerts().epoch());
    errors->clear();
    EXPECT_EQ(*cleared, 1);
    EXPECT_EQ(errors->alerts().summary(), QStringLiteral("无近期提醒记录"));
    // The caller still gets its error; only the log entry is dropped.
    EXPECT_THROW((void)runTask(std::move(late)), HttpError);
    EXPECT_TRUE(errors->entries().isEmpty());
}

TEST(MessageAlertDiagnosticsTest, RecordsWithUtcTimeForTheCurrentEpoch)
{
    MessageAlertDiagnostics alerts;
    const qint64 old = alerts.epoch();
    // Clearing moves the epoch on, so the record made with the old value is ignored.
    alerts.clear();
    alerts.record(QStringLiteral("notConnected"), old);
    EXPECT_TRUE(alerts.entries().isEmpty());
    for (int i = 0; i < 12; ++i)
        alerts.record(QStringLiteral("playbackRequested"), alerts.epoch());
    EXPECT_EQ(alerts.entries().size(), 10);
    // The fraction of a second is optional, while the trailing Z pins the time to UTC.
    static const QRegularExpression kEntry(
        QStringLiteral("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?Z playbackRequested\\z"));
    EXPECT_TRUE(kEntry.match(alerts.entries().first()).hasMatch());
}

QCoro::Task<QString> failingVersion()
{
    // The co_return below is unreachable but makes this a coroutine. The exception is therefore
    // stored in the task and surfaces when it is awaited, not at the call.
    throw std::runtime_error("no package info");
    co_return QString();
}

// The build facts are the build's own: its environment, and the type it was compiled as ("Release" only in a
// packaged client; these tests are built as the developer build).
TEST(AppDiagnosticsTest, ReportWithoutErrorsOrAlerts)
{
    AppDiagnosticsSources sources = AppDiagnosticsSources::over(std::make_shared<DiagnosticErrors>());
    sources.readVersion = []() -> QCoro::Task<QString> { co_return QStringLiteral("1.0.0 (7)"); };
    const QString buildType = QStringLiteral(MAROVANE_BUILD_TYPE);
    ASSERT_FALSE(buildType.isEmpty());
    // Kept to be put back after the loop, because the override applies to the whole process and
    // later tests read the configuration too.
    const AppConfig built = AppConfig::current();
    // An environment without a label of its own, such as staging, is printed as it is.
    const std::pair<QString, QString> environments[] = { { QStringLiteral("prod"), QStringLiteral("生产") },
        { QStringLiteral("local"), QStringLiteral("本地") }, { QStringLiteral("staging"), QStringLiteral("staging") } };
    for (const auto &[environment, label] : environments) {
        SCOPED_TRACE(environment.toStdString());
        AppConfig config = built;
        config.environment = environment;
        config.platform = QStringLiteral("windows");
        config.channel = QStringLiteral("prod");
        AppConfig::overrideCurrent(config);
        const QString report = runTask(collectAppDiagnostics(QStringLiteral("login"), sources));
        EXPECT_EQ(report,
            QStringLiteral("环境：") + label + QStringLiteral("\n版本：1.0.0 (7)\n构建模式：") + buildType
                + QStringLiteral("\n平台：windows\n渠道：prod\n页面：login\n近期接口错误：\n无近期请求错误\n"
                                 "消息提醒（UTC）：\n无近期提醒记录\n装扮读取诊断：\n无近期装扮读取错误"));
    }
    AppConfig::overrideCurrent(built);
    // A version that cannot be read costs the report only that line; the exception does not reach
    // the caller.
    sources.readVersion = failingVersion;
    EXPECT_TRUE(runTask(collectAppDiagnostics(QStringLiteral("x"), sources)).contains(QStringLiteral("版本：读取失败\n")));
}

// The log of one container (one test, or one start of the app) is never seen by another one's report.
TEST(AppDiagnosticsTest, ReportReadsItsContainersLogOnly)
{
    ProviderContainer first;
    ProviderContainer second;
    const std::shared_ptr<DiagnosticErrors> errors = first.read(diagnosticErrorsProvider);
    // Each container builds its own log, which the rest of the test depends on.
    ASSERT_NE(errors, second.read(diagnosticErrorsProvider));
    RequestOptions request;
    request.baseUrl = QStringLiteral("http://h");
    request.path = QStringLiteral("/broken");
    request.setExtra(DiagnosticErrors::kEpochKey, errors->epoch());
    errors->record(request, Json{{"code", 5}});
    errors->alerts().record(QStringLiteral("notConnected"), errors->alerts().epoch());

    const QString own = runTask(collectAppDiagnostics(QStringLiteral("login"), AppDiagnosticsSources::over(errors)));
    EXPECT_TRUE(own.contains(QStringLiteral("近期接口错误：\n接口：GET /broken\n"))) << own.toStdString();
    // An alert entry starts with its time, so the match begins at the space before the name; the
    // heading right after it shows that it is the last entry.
    EXPECT_TRUE(own.contains(QStringLiteral(" notConnected\n装扮读取诊断："))) << own.toStdString();
    const QString other = runTask(collectAppDiagnostics(
        QStringLiteral("login"), AppDiagnosticsSources::over(second.read(diagnosticErrorsProvider))));
    EXPECT_TRUE(other.contains(QStringLiteral("近期接口错误：\n无近期请求错误\n消息提醒（UTC）：\n无近期提醒记录\n")));

    // The session's account change clears the container's log.
    first.read(sessionDiagnosticsClearProvider)();
    // The single callback read from the first container has emptied both logs, requests and
    // alerts.
    EXPECT_TRUE(errors->entries().isEmpty());
    EXPECT_TRUE(errors->alerts().entries().isEmpty());
}

TEST(AppDiagnosticsTest, DefaultReportNamesTheVersionAndBuildNumberOfThisBuild)
{
    // Without a second argument the report uses its default sources. The expected text has to
    // change together with the version or build number.
    const QString report = runTask(collectAppDiagnostics(QStringLiteral("login")));
    EXPECT_TRUE(report.contains(QStringLiteral("\n版本：1.0.0 (1)\n"))) << report.toStdString();
}

} // namespace
