/*
 * Builds the application's capture coordinator and ties it to two outside signals, the session
 * identity and the application's foreground. Foreground changes arrive through direct signal
 * connections, identity changes through a listener that starts setAccount(). When the provider is
 * disposed, the connections are cut and the coordinator is disposed as well.
 */
#include "stores/groups/group_capture_coordinator_providers.h"

#include "api/chat/group_capture_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/capture/screen_capture_monitor.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "stores/groups/group_capture_providers.h"
#include "stores/groups/native_group_capture_coordinator.h"

#include <QGuiApplication>

namespace {

void followForeground(NativeGroupCaptureCoordinator *coordinator, Ref &ref)
{
    // Without a GUI application there is no foreground to follow, and the coordinator keeps the
    // resumed state of true it was built with.
    if (!qGuiApp)
        return;
    AppForeground &foreground = AppForeground::instance();
    const auto resumed = QObject::connect(
        &foreground, &AppForeground::resumed, coordinator, [coordinator] { coordinator->setAppResumed(true); });
    const auto left = QObject::connect(&foreground, &AppForeground::wentToBackground, coordinator,
        [coordinator] { coordinator->setAppResumed(false); });
    ref.onDispose([resumed, left] {
        QObject::disconnect(resumed);
        QObject::disconnect(left);
    });
}

} // namespace

const Provider<std::shared_ptr<GroupCaptureCoordinator>> groupCaptureCoordinatorProvider(
    "groupCaptureCoordinatorProvider", [](Ref &ref) -> std::shared_ptr<GroupCaptureCoordinator> {
        NativeGroupCaptureCoordinator::Dependencies dependencies;
        // The only watched dependency: a new repository builds a new coordinator, while the ones
        // below are taken once.
        dependencies.repository = ref.watch(groupCaptureRepositoryProvider);
        dependencies.persistence = ref.read(groupCapturePersistenceProvider);
        dependencies.trustStore = ref.read(groupCaptureTrustStoreProvider);
        dependencies.monitor = ref.read(screenCaptureMonitorProvider);
        dependencies.clock = ref.read(groupCaptureClockProvider);
        // The starting value has to be passed in, because the signals connected below report only
        // later changes.
        dependencies.appResumed = !qGuiApp || AppForeground::instance().isInForeground();
        auto coordinator = std::make_shared<NativeGroupCaptureCoordinator>(std::move(dependencies));
        NativeGroupCaptureCoordinator *raw = coordinator.get();
        followForeground(raw, ref);
        // Listened to, not watched, so an account change reaches the existing coordinator instead
        // of replacing it. The weak reference keeps the callback from extending the coordinator's
        // life.
        ref.listen(
            sessionIdentityProvider,
            [weak = std::weak_ptr<NativeGroupCaptureCoordinator>(coordinator)](const SessionIdentity &identity) {
                if (const auto held = weak.lock())
                    fireAndForget(held->setAccount(identity));
            },
            true);
        ref.onDispose([weak = std::weak_ptr<NativeGroupCaptureCoordinator>(coordinator)] {
            if (const auto held = weak.lock())
                held->dispose();
        });
        return coordinator;
    });
