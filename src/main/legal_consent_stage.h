#pragma once

#include "main/consent_stage.h"

#include <functional>
#include <memory>

class DiagnosticErrors;
class PreferencesStore;
class SessionPersistence;

// The consent stage of this build: the legal runtime over the process's preferences, the privacy consent
// gate, the remote legal host and the start-up consent upload into the given session persistence, recording its
// API errors into `diagnostics`.
[[nodiscard]] ConsentStage legalConsentStage(std::function<std::shared_ptr<PreferencesStore>()> preferences,
    std::shared_ptr<SessionPersistence> persistence, std::shared_ptr<DiagnosticErrors> diagnostics = nullptr);
