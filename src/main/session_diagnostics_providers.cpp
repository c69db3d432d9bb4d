#include "platform/session/session_providers.h"

#include "services/diagnostics/diagnostic_errors.h"

// Defined here, where the session meets the diagnostics log: the session layer does not know the services above it.
const Provider<std::function<void()>> sessionDiagnosticsClearProvider("sessionDiagnosticsClearProvider", [](Ref &ref) {
    const std::shared_ptr<DiagnosticErrors> errors = ref.read(diagnosticErrorsProvider);
    return std::function<void()>([errors] { errors->clear(); });
});
