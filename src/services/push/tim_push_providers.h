#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/push/tim_push_lifecycle_controller.h"

#include <memory>

class TimPushClient;
class TimPushCleanup;

// The push client of the process, disposed with the container.
extern const Provider<std::shared_ptr<TimPushClient>> timPushClientProvider;
// The clean-up bound to that client: a step of the sign-out sequence and of the chat identity clean-up.
extern const Provider<std::shared_ptr<TimPushCleanup>> timPushCleanupProvider;

// The push registration's lifecycle: always unsupported on the desktop; retry() asks for a reconciliation pass.
extern const NotifierProvider<TimPushLifecycleController> timPushLifecycleProvider;
// Opens the screen of a tapped push notification; the desktop receives none, so its state stays false.
extern const NotifierProvider<TimPushNavigationCoordinator> timPushNavigationCoordinatorProvider;
// Would show business pushes that arrive in the foreground; it only holds on to the push client.
extern const Provider<bool> businessPushForegroundProvider;
// Asks the start-up permissions once, then asks the lifecycle for a pass.
extern const Provider<bool> timPushStartupPermissionProvider;
// Starts the push permission request, lifecycle and routing in that order; kept alive by the root view.
extern const Provider<bool> timPushBootstrapProvider;
