#include "viewmodels/mine/mine_view_model_providers.h"

#include "api/mine/mine_account_repository_providers.h"
#include "api/mine/mine_repository_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/changes/entity_change_providers.h"
#include "stores/community/community_membership_change.h"
#include "stores/creator/creator_follow_change.h"
#include "stores/creator/creator_profile_change.h"
#include "utils/clock.h"

#include <utility>

namespace {

// One holder for the life of the container: a build of mineViewModelProvider loads it again instead of replacing
// it, so its pending request, revision and confirmed bindings outlive a rebuild.
const Provider<std::shared_ptr<MineViewModel>> mineViewModelKeeperProvider(
    "mineViewModelKeeperProvider", [](Ref &ref) { return std::make_shared<MineViewModel>(ref.container()); });

} // namespace

const Provider<SessionIdentity> &mineSessionKeyProvider = sessionIdentityProvider;

const Provider<Clock *> mineClockProvider("mineClockProvider", [](Ref &) { return &Clock::system(); });

const NotifierProvider<MineViewModel> mineViewModelProvider("mineViewModelProvider", [](Ref &ref) {
    const std::shared_ptr<MineViewModel> viewModel = ref.read(mineViewModelKeeperProvider);
    MineViewModel::Build build;
    build.repository = ref.watch(mineRepositoryProvider);
    build.accountRepository = ref.watch(mineAccountRepositoryProvider);
    build.key = ref.watch(mineSessionKeyProvider);
    (void)ref.watch(select(sessionStoreProvider,
        [](const SessionState &state) { return std::make_pair(state.isAuthenticated(), state.nextStep); }));
    (void)ref.watch(sessionTerminationBarrierProvider);
    const std::weak_ptr<MineViewModel> weak = viewModel;
    ref.onDispose([weak] {
        if (const auto holder = weak.lock())
            holder->dispose();
    });
    // The tab shows the numbers of followed creators and joined communities and the own creator's state: a follow,
    // a join or a change of the own creator profile made anywhere reads them again.
    const Ref self = ref;
    listenToEntityChanges(ref, [self](const EntityChange &change) {
        const bool shown = CreatorFollowChange::eventOf(change) || CommunityMembershipChange::matches(change)
            || CreatorProfileChange::matches(change);
        if (shown && self.mounted())
            self.invalidateSelf();
    });
    viewModel->build(std::move(build));
    return viewModel;
});

const NotifierProvider<MineRefreshStatusController> mineRefreshStatusProvider(
    "mineRefreshStatusProvider", [](Ref &ref) {
        (void)ref.watch(mineSessionKeyProvider);
        auto controller = std::make_shared<MineRefreshStatusController>();
        controller->build();
        return controller;
    });
