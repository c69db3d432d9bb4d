#include "viewmodels/creator/creator_detail_providers.h"

#include "api/client/api_exception.h"
#include "api/community/community_repository_providers.h"
#include "api/creator/creator_repository.h"
#include "api/creator/creator_repository_providers.h"
#include "api/creator/network_creator_repository.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/async_build.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/community/community_membership_change.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/post/post_interaction_providers.h"

namespace {

// Made on a provider build: passes only while that build is current, the session it saw was signed in without
// the termination barrier, and the session now is still that one.
std::function<void()> creatorReadSessionCheck(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const bool authenticated
        = ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
    const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);
    const Ref self = ref;
    return [self, identity, authenticated, barrierRaised] {
        const bool current = self.mounted() && authenticated && !barrierRaised
            && self.read(sessionStoreProvider).isAuthenticated() && self.read(sessionIdentityProvider) == identity
            && !self.read(sessionTerminationBarrierProvider);
        if (!current)
            throw ApiException(ApiExceptionType::cancelled, QString::fromUtf16(NetworkCreatorRepository::kSessionEnded));
    };
}

QCoro::Task<CreatorDetail> creatorDetailFrom(QCoro::Task<CreatorDetail> reading)
{
    co_return co_await std::move(reading);
}

// One holder per creator for the life of the container: a build of the family below loads it again instead of
// replacing it, so refresh() can await the new build and a failed reload can bring the last value back.
const ProviderFamily<std::shared_ptr<CreatorDetailViewModel>, qint64> creatorDetailViewModelKeeperProvider(
    "creatorDetailViewModelKeeperProvider", [](Ref &ref, const qint64 &creatorId) {
        ProviderContainer *container = &ref.container();
        CreatorDetailViewModel::Services services;
        services.currentSession = [container] { return container->read(sessionIdentityProvider); };
        services.interactions = [container] { return container->read(postInteractionCoordinatorProvider.notifier()); };
        services.follows = [container] { return container->read(creatorFollowCoordinatorProvider.notifier()); };
        services.reload = [container, creatorId] {
            container->invalidate(creatorPublicDetailProvider(creatorId));
            container->invalidate(creatorDetailViewModelProvider(creatorId));
            (void)container->read(creatorDetailViewModelProvider(creatorId).notifier());
        };
        services.joined = [container](const EntryCommunity &community) {
            CommunityMembershipChange::publish(*container->read(entityChangeBusProvider), community.id, true);
        };
        return std::make_shared<CreatorDetailViewModel>(creatorId, std::move(services));
    });

} // namespace

const AsyncProviderFamily<CreatorDetail, qint64> creatorPublicDetailProvider(
    "creatorPublicDetailProvider", [](Ref ref, qint64 creatorId) -> QCoro::Task<CreatorDetail> {
        const std::function<void()> check = creatorReadSessionCheck(ref);
        check();
        const std::shared_ptr<CreatorRepository> repository = ref.watch(creatorRepositoryProvider);
        auto fetching = repository->fetchCreator(creatorId);
        CreatorDetail detail = co_await std::move(fetching);
        check();
        co_return detail;
    });

const NotifierProviderFamily<CreatorDetailViewModel, qint64> creatorDetailViewModelProvider(
    "creatorDetailViewModelProvider", [](Ref &ref, const qint64 &creatorId) {
        const std::shared_ptr<CreatorDetailViewModel> viewModel
            = ref.read(creatorDetailViewModelKeeperProvider(creatorId));
        CreatorDetailViewModel::Build build;
        build.check = creatorReadSessionCheck(ref);
        build.session = ref.watch(sessionIdentityProvider);
        build.repository = ref.watch(creatorRepositoryProvider);
        build.communityRepository = ref.watch(communityRepositoryProvider);
        // Follow events from now on; the build applies the latest one that arrived while it read.
        const std::weak_ptr<CreatorDetailViewModel> weak = viewModel;
        listenToCreatorFollowEvents(ref, [weak](const CreatorFollowEvent &event) {
            if (const auto holder = weak.lock())
                holder->followEventArrived(event);
        });
        // Watched as a future: a new read of the detail builds this again, its arrival does not.
        auto detail = std::make_shared<QCoro::Task<CreatorDetail>>(ref.future(creatorPublicDetailProvider(creatorId)));
        build.detail = [detail] { return creatorDetailFrom(std::move(*detail)); };
        viewModel->build(std::move(build));
        return viewModel;
    });
