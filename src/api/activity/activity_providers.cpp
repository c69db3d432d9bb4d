#include "api/activity/activity_providers.h"

#include "api/activity/activity_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "stores/auth/session_providers.h"

const Provider<std::shared_ptr<ActivityRepository>> activityRepositoryProvider(
    "activityRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ActivityRepository> {
        return std::make_shared<NetworkActivityRepository>(ref.watch(networkClientProvider));
    });

const AsyncProviderFamily<ActivityDetail, qint64> activityDetailProvider(
    "activityDetailProvider", [](Ref ref, qint64 activityId) -> QCoro::Task<ActivityDetail> {
        (void)ref.watch(sessionIdentityProvider);
        const std::shared_ptr<ActivityRepository> repository = ref.watch(activityRepositoryProvider);
        auto loading = repository->fetchDetail(activityId);
        co_return co_await std::move(loading);
    });
