/*
 * Loads one activity's detail per id and reloads it when the session identity, the activity's
 * stale change or a published entry says so. The listeners are registered before the fetch starts,
 * so a change that arrives during the fetch is heard too.
 */
#include "stores/activity/activity_detail_providers.h"

#include "api/activity/activity_detail.h"
#include "api/activity/activity_providers.h"
#include "api/activity/activity_repository.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "stores/activity/activity_entry_change.h"

const AsyncProviderFamily<ActivityDetail, qint64> activityDetailProvider(
    "activityDetailProvider", [](Ref ref, qint64 activityId) -> QCoro::Task<ActivityDetail> {
        (void)ref.watch(sessionIdentityProvider);
        const std::shared_ptr<ActivityRepository> repository = ref.watch(activityRepositoryProvider);
        // An entry published to this activity changes the user's own entry and participation state.
        const QString id = QString::number(activityId);
        StaleChange::reloadOn(ref, kActivityDetailKind, id);
        // The callback keeps its own copy, because the coroutine's parameter is gone once the load
        // has finished.
        const Ref self = ref;
        listenToEntityChanges(ref, [self, id](const EntityChange &change) {
            // Ids are compared as decimal text, the form ActivityEntryChange::of writes.
            if (change.is(ActivityEntryChange::kActivity, ActivityEntryChange::kEntryPublished) && change.id == id
                && self.mounted())
                self.invalidateSelf();
        });
        auto loading = repository->fetchDetail(activityId);
        co_return co_await std::move(loading);
    });
