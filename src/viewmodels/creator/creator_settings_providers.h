#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/creator/creator_settings_view_model.h"

// Kept alive for the process; the sign-out invalidates it.
extern const NotifierProvider<CreatorSettingsViewModel> creatorSettingsViewModelProvider;
