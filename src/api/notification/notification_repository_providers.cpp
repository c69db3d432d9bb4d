/*
 * Provides the notification repository over the shared network client. Watching the user id and
 * generation as a pair ties its lifetime to one session, while changes to other session fields do
 * not rebuild it.
 */
#include "api/notification/notification_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/notification/network_notification_repository.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"

#include <utility>

const Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider(
    "notificationRepositoryProvider", [](Ref &ref) -> std::shared_ptr<NotificationRepository> {
        (void)ref.watch(select(sessionStoreProvider,
            [](const SessionState &state) { return std::make_pair(state.userId, state.generation); }));
        return std::make_shared<NetworkNotificationRepository>(ref.watch(networkClientProvider));
    });
