/*
 * Collects failed requests through the HTTP interceptor callbacks and renders them for the report.
 * onRequest writes the current epoch into the request's extras; onResponse and onError pass the
 * request and body to record(), which compares that stamp and appends the text made by entry().
 * The callbacks hand their argument on with next(), so recording does not replace the outcome.
 * clear() raises the epoch, which shuts out answers to requests sent before it.
 */
#include "services/diagnostics/diagnostic_errors.h"

#include "services/diagnostics/appearance_read_diagnostics.h"
#include "services/diagnostics/diagnostic_sanitizer.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "providers/ref.h"
#include "utils/json_read.h"
#include "utils/regex.h"

DiagnosticErrors::DiagnosticErrors()
    : m_alerts(std::make_unique<MessageAlertDiagnostics>())
{
}

// Defined here because unique_ptr needs the complete MessageAlertDiagnostics type to delete it,
// and the header only declares it.
DiagnosticErrors::~DiagnosticErrors() = default;

QCoro::Task<RequestDecision> DiagnosticErrors::onRequest(RequestOptions options)
{
    options.setExtra(kEpochKey, m_epoch);
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ResponseDecision> DiagnosticErrors::onResponse(HttpResponse response)
{
    const auto code = DiagnosticSanitizer::code(JsonRead::find(response.data, "code"));
    // A reply can carry a failure in its body: 40401 or "40401" is recorded, while 0 or no usable
    // code is not.
    if (code && *code != 0)
        record(response.requestOptions, response.data);
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> DiagnosticErrors::onError(HttpError error)
{
    // A failure without a response passes a null body, so its entry shows the path with "未返回" for
    // the other fields.
    if (error.kind() != HttpErrorKind::cancel)
        record(error.requestOptions(), error.response() ? error.response()->data : Json());
    co_return ErrorDecision::next(std::move(error));
}

QString DiagnosticErrors::entry(const RequestOptions &request, const Json &body)
{
    static const QRegularExpression kMethod = Regex::anchored(QStringLiteral("[A-Z]{3,12}"));
    const QString path = DiagnosticSanitizer::path(request.uri());
    const QString method = request.method.toUpper();
    // "get" is shown as "GET"; a method that does not fit the pattern is dropped and the path
    // stands alone.
    const QString label = kMethod.match(method).hasMatch() ? method + QLatin1Char(' ') + path : path;
    const auto code = DiagnosticSanitizer::code(JsonRead::find(body, "code"));
    return QStringLiteral("接口：") + label + QStringLiteral("\ntrace_id：") + DiagnosticSanitizer::traceId(body)
        + QStringLiteral("\ncode：") + (code ? QString::number(*code) : QStringLiteral("未返回"))
        + QStringLiteral("\nmessage：") + DiagnosticSanitizer::message(JsonRead::find(body, "message"));
}

void DiagnosticErrors::record(const RequestOptions &request, const Json &body)
{
    const Json stamp = request.extraValue(kEpochKey);
    // A request that was never stamped is dropped too, not just one from an older epoch.
    if (!stamp.is_number_integer() || stamp.get<qint64>() != m_epoch)
        return;
    m_entries.append(entry(request, body));
    while (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
}

void DiagnosticErrors::clear()
{
    m_entries.clear();
    m_alerts->clear();
    AppearanceReadDiagnostics::clear();
    // Listeners run while epoch() still returns the old value.
    for (const auto &listener : m_clearListeners)
        listener();
    ++m_epoch;
}

void DiagnosticErrors::addClearListener(std::function<void()> listener)
{
    // There is no way to unregister, so what a listener captures must stay valid for as long as
    // clear() can be called.
    m_clearListeners.push_back(std::move(listener));
}

QString DiagnosticErrors::summary() const
{
    return m_entries.isEmpty() ? QStringLiteral("无近期请求错误") : m_entries.join(QStringLiteral("\n\n"));
}

const Provider<std::shared_ptr<DiagnosticErrors>> diagnosticErrorsProvider(
    "diagnosticErrorsProvider", [](Ref &) { return std::make_shared<DiagnosticErrors>(); });
