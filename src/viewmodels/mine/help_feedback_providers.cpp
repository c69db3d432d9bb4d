/*
 * Provides the function that opens the preferences store for feedback drafts.
 */
#include "viewmodels/mine/help_feedback_providers.h"

#include "providers/ref.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"

const Provider<std::function<std::shared_ptr<PreferencesStore>()>> feedbackDraftPreferencesProvider(
    "feedbackDraftPreferencesProvider", [](Ref &ref) -> std::function<std::shared_ptr<PreferencesStore>()> {
        const std::shared_ptr<LegalRuntime> legal = ref.watch(legalRuntimeProvider);
        // preferences() runs at each call, so its errors reach the caller.
        return [legal] { return legal->preferences(); };
    });
