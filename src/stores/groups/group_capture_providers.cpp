/*
 * Supplies the trust store, the journal storage and the clock used for group capture. The trust
 * store is one object that is reset when the session identity changes, so code that obtained it
 * once keeps using the current one.
 */
#include "stores/groups/group_capture_providers.h"

#include "platform/capture/native_group_capture_persistence.h"
#include "platform/channels/platform_messenger.h"
#include "platform/session/session_providers.h"
#include "services/legal/consent_binding.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<GroupCaptureTrustStore>> groupCaptureTrustStoreProvider(
    "groupCaptureTrustStoreProvider", [](Ref &ref) {
        auto store = std::make_shared<GroupCaptureTrustStore>();
        // Weak, so that the listener does not itself keep the store alive.
        const std::weak_ptr<GroupCaptureTrustStore> weak = store;
        ref.listen(
            sessionIdentityProvider,
            [weak](const SessionIdentity &identity) {
                if (const auto held = weak.lock())
                    held->resetForAccount(identity.userId);
            },
            true);
        return store;
    });

const Provider<std::shared_ptr<GroupCapturePersistence>> groupCapturePersistenceProvider(
    "groupCapturePersistenceProvider", [](Ref &) -> std::shared_ptr<GroupCapturePersistence> {
        // Stays null when there is no consent binding. The empty deleter below matters: the
        // default one would delete the binding's messenger along with the last reference.
        std::shared_ptr<PlatformMessenger> messenger;
        // The binding lives for the process: the journal only borrows its messenger.
        if (ConsentBinding *binding = ConsentBinding::instance())
            messenger = std::shared_ptr<PlatformMessenger>(&binding->messenger(), [](PlatformMessenger *) {});
        return std::make_shared<NativeGroupCapturePersistence>(std::move(messenger));
    });

const Provider<Clock *> groupCaptureClockProvider("groupCaptureClockProvider", [](Ref &) { return &Clock::system(); });
