#include "viewmodels/mine/help_feedback_providers.h"

#include "providers/ref.h"
#include "services/legal/legal_runtime.h"

const Provider<std::function<std::shared_ptr<PreferencesStore>()>> feedbackDraftPreferencesProvider(
    "feedbackDraftPreferencesProvider",
    [](Ref &) -> std::function<std::shared_ptr<PreferencesStore>()> { return [] { return LegalRuntime::preferences(); }; });
