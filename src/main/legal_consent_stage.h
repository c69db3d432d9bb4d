#pragma once

#include "main/consent_stage.h"

#include <functional>
#include <memory>

class DiagnosticErrors;
class LegalRuntime;
class SessionPersistence;

// The consent stage of this build over the start's legal runtime: its load, the privacy consent gate, the remote
// legal host and the start-up consent upload into the given session persistence, recording its API errors into
// `diagnostics`.
[[nodiscard]] ConsentStage legalConsentStage(std::shared_ptr<LegalRuntime> legal,
    std::shared_ptr<SessionPersistence> persistence, std::shared_ptr<DiagnosticErrors> diagnostics = nullptr);
