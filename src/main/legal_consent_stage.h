#pragma once

#include "main/consent_stage.h"

#include <functional>
#include <memory>

class PreferencesStore;
class SessionPersistence;

// The consent stage of this build: the legal runtime over the process's preferences, the privacy consent
// gate, the remote legal host and the start-up consent upload into the given session persistence.
[[nodiscard]] ConsentStage legalConsentStage(std::function<std::shared_ptr<PreferencesStore>()> preferences,
    std::shared_ptr<SessionPersistence> persistence);
