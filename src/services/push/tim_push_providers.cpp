/*
 * Wires the push services together as providers. The client is the shared root that the clean-up,
 * lifecycle, navigation and foreground providers watch. The start-up permission provider connects
 * session changes and returns to the foreground with the permission request, and calls retry() on
 * the lifecycle afterwards. The providers of type bool are watched for their side effects and
 * dependencies; their value is always true.
 */
#include "services/push/tim_push_providers.h"

#include "platform/push/native_tim_push_client.h"
#include "providers/ref.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "services/permissions/app_startup_permission_requester.h"
#include "services/push/tim_push_cleanup.h"
#include "services/push/tim_push_startup_permission.h"

const Provider<std::shared_ptr<TimPushClient>> timPushClientProvider("timPushClientProvider", [](Ref &ref) {
    std::shared_ptr<TimPushClient> client = createTimPushClient();
    // The disposer holds its own reference, so the client still exists when dispose() is called on
    // it.
    ref.onDispose([client] { client->dispose(); });
    return client;
});

const Provider<std::shared_ptr<TimPushCleanup>> timPushCleanupProvider("timPushCleanupProvider",
    [](Ref &ref) { return std::make_shared<TimPushCleanup>(ref.watch(timPushClientProvider)); });

const NotifierProvider<TimPushLifecycleController> timPushLifecycleProvider("timPushLifecycleProvider", [](Ref &ref) {
    // The Ref is copied because a pass can run after this builder has returned; mounted() is asked
    // first, as the provider may be gone by then.
    const Ref self = ref;
    (void)ref.watch(timPushClientProvider);
    return std::make_shared<TimPushLifecycleController>([self]() -> QCoro::Task<void> {
        if (self.mounted())
            (void)self.read(timPushClientProvider);
        co_return;
    });
});

const NotifierProvider<TimPushNavigationCoordinator> timPushNavigationCoordinatorProvider(
    "timPushNavigationCoordinatorProvider", [](Ref &ref) {
        (void)ref.watch(timPushClientProvider);
        return std::make_shared<TimPushNavigationCoordinator>();
    });

const Provider<bool> businessPushForegroundProvider("businessPushForegroundProvider", [](Ref &ref) {
    (void)ref.watch(timPushClientProvider);
    return true;
});

const Provider<bool> timPushStartupPermissionProvider("timPushStartupPermissionProvider", [](Ref &ref) {
    const Ref self = ref;
    TimPushStartupPermission::Ports ports;
    // Evaluated afresh at each attempt. An authenticated session whose nextStep is still
    // complete_profile is not ready, and neither is one whose window is in the background.
    ports.isReady = [self] {
        if (!self.mounted())
            return false;
        const SessionState session = self.read(sessionStoreProvider);
        return session.isAuthenticated() && session.nextStep != QStringLiteral("complete_profile")
            && AppForeground::instance().isInForeground();
    };
    ports.request = [self]() -> QCoro::Task<void> {
        // The local pointer keeps the requester alive through the wait; once the provider is
        // unmounted it is null and the request ends without asking.
        const std::shared_ptr<AppStartupPermissionRequester> requester
            = self.mounted() ? self.read(appStartupPermissionRequesterProvider) : nullptr;
        if (requester)
            co_await requester->requestStartupPermissions();
    };
    ports.afterRequest = [self] {
        if (self.mounted())
            self.read(timPushLifecycleProvider.notifier())->retry();
    };
    // The object has no parent, so the disposer below is what ends its life: dispose() makes
    // checks that are already queued do nothing, and deleteLater() leaves the destruction to the
    // event loop.
    auto *permission = new TimPushStartupPermission(std::move(ports));
    ref.listen(sessionStoreProvider, [permission](const std::optional<SessionState> &, const SessionState &) {
        permission->schedule();
    });
    // The permission object is also the connection's context, so Qt drops the connection when it
    // is destroyed.
    QObject::connect(&AppForeground::instance(), &AppForeground::resumed, permission,
        &TimPushStartupPermission::schedule);
    ref.onDispose([permission] {
        permission->dispose();
        permission->deleteLater();
    });
    // Covers a user who is already signed in with the window in front, when neither a session
    // change nor a resume need follow.
    permission->schedule();
    return true;
});

const Provider<bool> timPushBootstrapProvider("timPushBootstrapProvider", [](Ref &ref) {
    (void)ref.watch(timPushStartupPermissionProvider);
    (void)ref.watch(timPushLifecycleProvider);
    (void)ref.watch(timPushNavigationCoordinatorProvider);
    (void)ref.watch(businessPushForegroundProvider);
    return true;
});
