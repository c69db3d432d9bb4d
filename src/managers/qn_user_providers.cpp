/*
 * Wires the current user's record into the provider container. One provider builds the manager, a
 * second wraps it in a controller, and a third listens to the session store and clears the
 * previous user's record when the session leaves that account. All of them share the manager that
 * qnUserManagerProvider yields, so an override of that provider reaches the others through
 * ref.watch.
 */
#include "managers/qn_user_providers.h"

#include "async/fire_and_forget.h"
#include "managers/qn_user_manager.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/storage/preferences_store.h"
#include "utils/clock.h"
#include "utils/text.h"

const Provider<QNUserManager *> qnUserManagerProvider("qnUserManagerProvider", [](Ref &ref) {
    auto manager = std::make_shared<QNUserManager>(std::make_shared<SharedPreferencesQNUserPersistence>(
        [] { return std::shared_ptr<PreferencesStore>(); }, Clock::system()));
    // The build's dispose callbacks keep the manager; it goes with them.
    ref.onDispose([manager] {});
    return manager.get();
});

const NotifierProvider<QNCurrentUserController> qnCurrentUserProvider("qnCurrentUserProvider",
    [](Ref &ref) { return std::make_shared<QNCurrentUserController>(*ref.watch(qnUserManagerProvider)); });

const Provider<bool> qnUserCacheLifecycleProvider("qnUserCacheLifecycleProvider", [](Ref &ref) {
    QNUserManager *manager = ref.watch(qnUserManagerProvider);
    ref.listen(sessionStoreProvider, [manager](const std::optional<SessionState> &previous, const SessionState &next) {
        // Without a previous state or a previous user id there is no record to clear.
        if (!previous || !previous->userId)
            return;
        const QString previousId = Text::trim(*previous->userId);
        if (previousId.isEmpty())
            return;
        // A session change that keeps the same account authenticated leaves the record alone. Ids
        // are compared trimmed.
        if (next.isAuthenticated() && next.userId && Text::trim(*next.userId) == previousId)
            return;
        // A failed removal only leaves a record that expires within 15 minutes.
        fireAndForget(manager->clearUser(previousId), [](std::exception_ptr) {});
    });
    return true;
});
