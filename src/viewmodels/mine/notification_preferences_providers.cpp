/*
 * Builds the like-notification view model for the session's account, watching the user id and
 * generation so that a change of either gives a new holder.
 */
#include "viewmodels/mine/notification_preferences_providers.h"

#include "api/notification/notification_preference_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "stores/mine/notification_preferences_cache_providers.h"

#include <utility>

const NotifierProvider<NotificationPreferencesViewModel> notificationPreferencesViewModelProvider(
    "notificationPreferencesViewModelProvider", [](Ref &ref) {
        const auto pair = ref.watch(select(sessionStoreProvider,
            [](const SessionState &state) { return std::make_pair(state.userId, state.generation); }));
        // A missing or non-numeric user id leaves the account empty; the view model then loads
        // nothing and ignores refreshes and changes.
        bool numeric = false;
        const qint64 id = pair.first.value_or(QString()).toLongLong(&numeric);
        return std::make_shared<NotificationPreferencesViewModel>(ref.read(notificationPreferencesRepositoryProvider),
            ref.read(notificationPreferencesCacheStoreProvider), numeric ? std::optional<qint64>(id) : std::nullopt);
    });
