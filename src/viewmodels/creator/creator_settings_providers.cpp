/*
 * Builds the creator settings holder over the watched repository, so a replaced repository leads
 * to a new holder bound to it.
 */
#include "viewmodels/creator/creator_settings_providers.h"

#include "api/mine/creator_settings_repository_providers.h"
#include "providers/ref.h"

const NotifierProvider<CreatorSettingsViewModel> creatorSettingsViewModelProvider(
    "creatorSettingsViewModelProvider", [](Ref &ref) {
        return makeSessionIsolated<CreatorSettingsViewModel>(ref, ref.watch(creatorSettingsRepositoryProvider));
    });
