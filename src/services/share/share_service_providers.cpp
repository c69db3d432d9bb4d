/*
 * Wires the share feature together: the capabilities, the bridge and the service built on them.
 * Screens read capabilities through a second provider that watches the configured one, so an
 * override of either reaches them. The WeChat check answers false without asking the platform.
 */
#include "services/share/share_service_providers.h"

#include "api/share/share_repository_providers.h"
#include "config/build_config.h"
#include "platform/share/native_share_system.h"
#include "providers/ref.h"
#include "services/legal/consent_binding.h"
#include "services/share/share_service.h"

const Provider<ShareCapabilities> configuredShareCapabilitiesProvider(
    "configuredShareCapabilitiesProvider", [](Ref &) { return ShareCapabilities::current(); });

const Provider<ShareCapabilities> shareCapabilitiesProvider(
    "shareCapabilitiesProvider", [](Ref &ref) { return ref.watch(configuredShareCapabilitiesProvider); });

const AsyncProvider<bool> wechatInstalledForShareProvider(
    "wechatInstalledForShareProvider", [](Ref) -> QCoro::Task<bool> { co_return false; });

const Provider<std::shared_ptr<ShareSystem>> shareSystemProvider(
    "shareSystemProvider", [](Ref &) -> std::shared_ptr<ShareSystem> {
        // Stays null when there is no consent binding, and the bridge is then built with a null
        // messenger.
        std::shared_ptr<PlatformMessenger> messenger;
        // The binding lives for the process: the bridge only borrows its messenger.
        if (ConsentBinding *binding = ConsentBinding::instance())
            messenger = std::shared_ptr<PlatformMessenger>(&binding->messenger(), [](PlatformMessenger *) {});
        return std::make_shared<NativeShareSystem>(NativeShareSystem::Settings::fromBuild(), std::move(messenger));
    });

const Provider<std::shared_ptr<ShareService>> shareServiceProvider(
    "shareServiceProvider", [](Ref &ref) {
        // Both are watched rather than read, so a replaced repository or bridge also yields a new
        // service.
        return std::make_shared<ShareService>(ref.watch(shareRepositoryProvider), ref.watch(shareSystemProvider),
            QStringLiteral(MAROVANE_BUILD_SHARE_CARD_IMAGE_URL));
    });
