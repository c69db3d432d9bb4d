/*
 * Supplies the native contact service and derives from it whether contact matching can be offered.
 */
#include "services/contacts/friend_contact_providers.h"

#include "providers/ref.h"
#include "services/contacts/native_friend_contact_service.h"

const Provider<std::shared_ptr<FriendContactService>> friendContactServiceProvider("friendContactServiceProvider",
    [](Ref &) -> std::shared_ptr<FriendContactService> { return std::make_shared<NativeFriendContactService>(); });

const Provider<bool> friendContactMatchingAvailableProvider("friendContactMatchingAvailableProvider", [](Ref &ref) {
    const std::shared_ptr<FriendContactService> service = ref.watch(friendContactServiceProvider);
    // A null service counts as unavailable; of the permission states, only unsupported does, so
    // true does not mean that access was granted.
    return service && service->permissionState() != FriendContactPermissionState::unsupported;
});
