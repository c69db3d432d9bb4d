#pragma once

#include "platform/http/http_interceptor.h"

#include <QString>
#include <QStringList>

#include <functional>

// The last API errors of the signed-in account, reduced to method, path, trace id, code and a sanitised message,
// for the diagnostics report. As an interceptor it stamps each request with the current epoch, so an answer that
// arrives after the account changed is never recorded for the new one. Process-wide, in memory only.
class DiagnosticErrors final : public HttpInterceptor {
public:
    static constexpr qsizetype kMaxEntries = 10;
    static constexpr const char *kEpochKey = "diagnosticEpoch";

    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override;
    // Records a reply whose body code is a non-zero integer.
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    // Records every failure but a cancelled one, whatever its body holds.
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

    // Forgets the errors, the alert outcomes and what else registered with addClearListener, then raises the epoch.
    // Called on every account change.
    static void clear();
    // Further per-account diagnostics (the appearance reads) that must be forgotten together with these.
    static void addClearListener(std::function<void()> listener);
    [[nodiscard]] static qint64 epoch();
    // The entries joined by an empty line, or "无近期请求错误".
    [[nodiscard]] static QString summary();
    [[nodiscard]] static QStringList entries();

    // The entry text of one failure; body may be null.
    [[nodiscard]] static QString entry(const RequestOptions &request, const Json &body);
    // Appends the entry unless the request was stamped with an older epoch.
    static void record(const RequestOptions &request, const Json &body);
};
