#pragma once

#include "platform/http/http_interceptor.h"
#include "providers/provider.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class MessageAlertDiagnostics;

// The last API errors of the signed-in account, reduced to method, path, trace id, code and a sanitised message,
// for the diagnostics report, with the alert outcomes beside them. As an interceptor it stamps each request with
// the current epoch, so an answer that arrives after the account changed is never recorded for the new one. One
// per provider container (diagnosticErrorsProvider), in memory only.
class DiagnosticErrors final : public HttpInterceptor {
public:
    static constexpr qsizetype kMaxEntries = 10;
    static constexpr const char *kEpochKey = "diagnosticEpoch";

    DiagnosticErrors();
    ~DiagnosticErrors() override;

    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override;
    // Records a reply whose body code is a non-zero integer.
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    // Records every failure but a cancelled one, whatever its body holds.
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

    // Forgets the errors, the alert outcomes, the appearance read diagnostics and what else registered with addClearListener, then raises the epoch.
    // Called on every account change.
    void clear();
    // Further per-account diagnostics (the appearance reads) that must be forgotten together with these.
    void addClearListener(std::function<void()> listener);
    [[nodiscard]] qint64 epoch() const { return m_epoch; }
    // The entries joined by an empty line, or "无近期请求错误".
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QStringList entries() const { return m_entries; }
    [[nodiscard]] MessageAlertDiagnostics &alerts() const { return *m_alerts; }

    // The entry text of one failure; body may be null.
    [[nodiscard]] static QString entry(const RequestOptions &request, const Json &body);
    // Appends the entry unless the request was stamped with an older epoch.
    void record(const RequestOptions &request, const Json &body);

private:
    std::unique_ptr<MessageAlertDiagnostics> m_alerts;
    qint64 m_epoch = 0;
    QStringList m_entries;
    std::vector<std::function<void()>> m_clearListeners;
};

// The container's diagnostics log: every app HTTP client of the container records into it, and the session
// clears it on every account change.
extern const Provider<std::shared_ptr<DiagnosticErrors>> diagnosticErrorsProvider;
