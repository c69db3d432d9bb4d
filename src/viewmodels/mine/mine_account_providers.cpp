/*
 * Defines two auto-disposing providers, each of which builds its view model through
 * makeSessionIsolated() from a repository that it watches on its Ref.
 */
#include "viewmodels/mine/mine_account_providers.h"

#include "api/im/contact_discovery_repository_providers.h"
#include "api/mine/mine_privacy_repository_providers.h"
#include "providers/ref.h"

const NotifierProvider<PostVisibilityViewModel> postVisibilityViewModelProvider
    = NotifierProvider<PostVisibilityViewModel>::autoDispose("postVisibilityViewModelProvider", [](Ref &ref) {
          return makeSessionIsolated<PostVisibilityViewModel>(ref, ref.watch(minePrivacyRepositoryProvider));
      });

const NotifierProvider<ContactDiscoveryViewModel> contactDiscoveryViewModelProvider
    = NotifierProvider<ContactDiscoveryViewModel>::autoDispose("contactDiscoveryViewModelProvider", [](Ref &ref) {
          return makeSessionIsolated<ContactDiscoveryViewModel>(ref, ref.watch(contactDiscoveryRepositoryProvider));
      });
