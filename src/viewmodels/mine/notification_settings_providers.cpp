/*
 * Provides the in-app notification settings controller; the watched session pair is discarded, as
 * it serves only to trigger the rebuild.
 */
#include "viewmodels/mine/notification_settings_providers.h"

#include "api/notification/notification_preference_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"

#include <utility>

const NotifierProvider<NotificationSettingsController> notificationSettingsProvider
    = NotifierProvider<NotificationSettingsController>::autoDispose("notificationSettingsProvider", [](Ref &ref) {
          (void)ref.watch(select(sessionStoreProvider,
              [](const SessionState &state) { return std::make_pair(state.userId, state.generation); }));
          // The controller keeps the ref to compare the current session with the one a request
          // began in.
          return std::make_shared<NotificationSettingsController>(
              ref.watch(notificationPreferenceRepositoryProvider), ref);
      });
