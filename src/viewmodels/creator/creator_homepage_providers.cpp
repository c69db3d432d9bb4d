/*
 * Defines the providers of the homepage record and of the homepage settings. Both build their
 * holder through makeSessionIsolated and watch the creator profile repository, so they follow a
 * change of it.
 */
#include "viewmodels/creator/creator_homepage_providers.h"

#include "api/mine/creator_profile_repository_providers.h"
#include "providers/ref.h"

const NotifierProvider<CreatorHomepageViewModel> creatorHomepageViewModelProvider(
    "creatorHomepageViewModelProvider", [](Ref &ref) {
        return makeSessionIsolated<CreatorHomepageViewModel>(ref, ref.watch(creatorProfileRepositoryProvider));
    });

const NotifierProvider<CreatorHomepageSettingsViewModel> creatorHomepageSettingsViewModelProvider(
    "creatorHomepageSettingsViewModelProvider", [](Ref &ref) {
        return makeSessionIsolated<CreatorHomepageSettingsViewModel>(ref, ref.watch(creatorProfileRepositoryProvider));
    });
