#pragma once

#include "providers/provider.h"

#include <functional>
#include <memory>

class PreferencesStore;

// Opens the preferences the feedback draft lives in: the store the run's legal runtime was set up with.
// Opening may throw; the page reports that as a failed save or read.
extern const Provider<std::function<std::shared_ptr<PreferencesStore>()>> feedbackDraftPreferencesProvider;
