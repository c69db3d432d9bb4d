/*
 * Wires the three preference repositories to the shared network client, each handed out as its
 * abstract interface. Two of them also depend on the session, through one helper that their
 * builders call first.
 */
#include "api/notification/notification_preference_providers.h"

#include "api/client/network_client_providers.h"
#include "api/notification/network_notification_preference_repository.h"
#include "api/notification/network_notification_preferences_repository.h"
#include "api/notification/network_push_preference_repository.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"

#include <utility>

namespace {

// The watched value is dropped because only the dependency matters. Selecting the pair keeps other
// session changes from causing a rebuild, and including the generation makes a new session of the
// same user count as a change.
void watchNotificationPreferenceSession(Ref &ref)
{
    (void)ref.watch(select(sessionStoreProvider,
        [](const SessionState &state) { return std::make_pair(state.userId, state.generation); }));
}

} // namespace

const Provider<std::shared_ptr<PushPreferenceRepository>> pushPreferenceRepositoryProvider(
    "pushPreferenceRepositoryProvider", [](Ref &ref) -> std::shared_ptr<PushPreferenceRepository> {
        watchNotificationPreferenceSession(ref);
        return std::make_shared<NetworkPushPreferenceRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<NotificationPreferenceRepository>> notificationPreferenceRepositoryProvider(
    "notificationPreferenceRepositoryProvider", [](Ref &ref) -> std::shared_ptr<NotificationPreferenceRepository> {
        watchNotificationPreferenceSession(ref);
        return std::make_shared<NetworkNotificationPreferenceRepository>(ref.watch(networkClientProvider));
    });

// Registers no session dependency of its own, so a new user or generation does not by itself
// rebuild this one.
const Provider<std::shared_ptr<NotificationPreferencesRepository>> notificationPreferencesRepositoryProvider(
    "notificationPreferencesRepositoryProvider", [](Ref &ref) -> std::shared_ptr<NotificationPreferencesRepository> {
        return std::make_shared<NetworkNotificationPreferencesRepository>(ref.watch(networkClientProvider));
    });
