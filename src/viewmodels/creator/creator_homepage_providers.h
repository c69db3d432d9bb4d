#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/creator/creator_homepage_settings_view_model.h"
#include "viewmodels/creator/creator_homepage_view_model.h"

// Both kept alive for the process; the sign-out invalidates them.
extern const NotifierProvider<CreatorHomepageViewModel> creatorHomepageViewModelProvider;
extern const NotifierProvider<CreatorHomepageSettingsViewModel> creatorHomepageSettingsViewModelProvider;
