#include "stores/groups/group_capture_providers.h"

#include "platform/session/session_providers.h"
#include "stores/groups/group_capture_trust_store.h"

const Provider<std::shared_ptr<GroupCaptureTrustStore>> groupCaptureTrustStoreProvider(
    "groupCaptureTrustStoreProvider", [](Ref &ref) {
        auto store = std::make_shared<GroupCaptureTrustStore>();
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
