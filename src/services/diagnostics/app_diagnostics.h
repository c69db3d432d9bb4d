#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DiagnosticErrors;

// Where the report's sections come from; tests and the appearance diagnostics replace them.
struct AppDiagnosticsSources final {
    // "1.0.0 (42)": the package's version and build number; may fail or hang (it is bounded to 3 s).
    std::function<QCoro::Task<QString>()> readVersion;
    // The appearance read diagnostics' summary (AppearanceReadDiagnostics::summary by default).
    std::function<QString()> appearanceSummary;
    // The recent API errors and alert outcomes; none reports neither.
    std::shared_ptr<const DiagnosticErrors> errors;

    // The application's own version and the appearance read diagnostics.
    [[nodiscard]] static AppDiagnosticsSources defaults();
    // defaults() over the container's diagnostics log.
    [[nodiscard]] static AppDiagnosticsSources over(std::shared_ptr<const DiagnosticErrors> errors);
};

// The diagnostics text support staff ask for: build facts, the page, the recent API errors, the alert outcomes and
// the appearance reads. page is the route name, "login" or "help-feedback".
QCoro::Task<QString> collectAppDiagnostics(QString page, AppDiagnosticsSources sources = AppDiagnosticsSources::defaults());
