#include "services/diagnostics/diagnostic_errors.h"

#include "services/diagnostics/diagnostic_sanitizer.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "utils/json_read.h"
#include "utils/regex.h"

#include <vector>

namespace {

struct ErrorState {
    qint64 epoch = 0;
    QStringList entries;
    std::vector<std::function<void()>> clearListeners;
};

ErrorState &errorState()
{
    static ErrorState instance;
    return instance;
}

} // namespace

QCoro::Task<RequestDecision> DiagnosticErrors::onRequest(RequestOptions options)
{
    options.setExtra(kEpochKey, errorState().epoch);
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ResponseDecision> DiagnosticErrors::onResponse(HttpResponse response)
{
    const auto code = DiagnosticSanitizer::code(JsonRead::find(response.data, "code"));
    if (code && *code != 0)
        record(response.requestOptions, response.data);
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> DiagnosticErrors::onError(HttpError error)
{
    if (error.kind() != HttpErrorKind::cancel)
        record(error.requestOptions(), error.response() ? error.response()->data : Json());
    co_return ErrorDecision::next(std::move(error));
}

QString DiagnosticErrors::entry(const RequestOptions &request, const Json &body)
{
    static const QRegularExpression kMethod = Regex::anchored(QStringLiteral("[A-Z]{3,12}"));
    const QString path = DiagnosticSanitizer::path(request.uri());
    const QString method = request.method.toUpper();
    const QString label = kMethod.match(method).hasMatch() ? method + QLatin1Char(' ') + path : path;
    const auto code = DiagnosticSanitizer::code(JsonRead::find(body, "code"));
    return QStringLiteral("接口：") + label + QStringLiteral("\ntrace_id：") + DiagnosticSanitizer::traceId(body)
        + QStringLiteral("\ncode：") + (code ? QString::number(*code) : QStringLiteral("未返回"))
        + QStringLiteral("\nmessage：") + DiagnosticSanitizer::message(JsonRead::find(body, "message"));
}

void DiagnosticErrors::record(const RequestOptions &request, const Json &body)
{
    auto &errors = errorState();
    const Json stamp = request.extraValue(kEpochKey);
    if (!stamp.is_number_integer() || stamp.get<qint64>() != errors.epoch)
        return;
    errors.entries.append(entry(request, body));
    while (errors.entries.size() > kMaxEntries)
        errors.entries.removeFirst();
}

void DiagnosticErrors::clear()
{
    auto &errors = errorState();
    errors.entries.clear();
    MessageAlertDiagnostics::clear();
    for (const auto &listener : errors.clearListeners)
        listener();
    ++errors.epoch;
}

void DiagnosticErrors::addClearListener(std::function<void()> listener)
{
    errorState().clearListeners.push_back(std::move(listener));
}

qint64 DiagnosticErrors::epoch()
{
    return errorState().epoch;
}

QString DiagnosticErrors::summary()
{
    const auto &entries = errorState().entries;
    return entries.isEmpty() ? QStringLiteral("无近期请求错误") : entries.join(QStringLiteral("\n\n"));
}

QStringList DiagnosticErrors::entries()
{
    return errorState().entries;
}
