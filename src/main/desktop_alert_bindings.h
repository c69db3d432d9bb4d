#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/desktop/desktop_notification_coordinator.h"
#include "services/desktop/desktop_social_notification_sync.h"
#include "services/push/message_center_foreground_refresh.h"
#include "utils/json.h"

#include <QString>

#include <functional>
#include <memory>

// The desktop alerts wired to the router and the message center: the navigation ports of clicked
// notifications and the coordinators the root view keeps alive.

// Opens "/messages" (replacing the current location) once the first frame was drawn.
extern const Provider<std::shared_ptr<DesktopNotificationNavigationHandler>> desktopNotificationNavigationHandlerProvider;
// The router's current location, read at the moment of asking.
extern const Provider<std::function<QString()>> desktopCurrentLocationProvider;
// Opens the page a clicked social notification points to.
extern const Provider<DesktopSocialNavigation> desktopSocialNavigationProvider;
// Reloads exactly the lists a social event's refresh target ("destination", "group_id") touches, and the badges.
extern const Provider<std::function<void(const Json &refresh)>> socialPushRefreshProvider;
// The running social event poll, or none while no account can use it (signed out, onboarding, a session ending).
extern const Provider<std::shared_ptr<DesktopSocialNotificationSync>> desktopSocialNotificationSyncProvider;
// Reloads the message center when the window returns to the foreground, at most every 30 s.
extern const Provider<std::shared_ptr<MessageCenterForegroundRefreshCoordinator>> messageCenterForegroundRefreshProvider;
// Message notifications and click routing, for the life of the container.
extern const NotifierProvider<DesktopNotificationCoordinator> desktopNotificationCoordinatorProvider;
