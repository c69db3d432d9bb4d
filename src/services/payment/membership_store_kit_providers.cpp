/*
 * Builds the StoreKit channel on the consent binding's messenger, or on a null one when there is
 * no binding.
 */
#include "services/payment/membership_store_kit_providers.h"

#include "platform/channels/membership_store_kit_channel.h"
#include "platform/channels/platform_messenger.h"
#include "providers/ref.h"
#include "services/legal/consent_binding.h"

constinit const Provider<std::shared_ptr<MembershipStoreKitChannel>> membershipStoreKitChannelProvider(
    "membershipStoreKitChannelProvider", [](Ref &) -> std::shared_ptr<MembershipStoreKitChannel> {
        std::shared_ptr<PlatformMessenger> messenger;
        // The empty deleter keeps this pointer from destroying a messenger that belongs to the
        // binding.
        if (ConsentBinding *binding = ConsentBinding::instance())
            messenger = std::shared_ptr<PlatformMessenger>(&binding->messenger(), [](PlatformMessenger *) {});
        return std::make_shared<MembershipStoreKitChannel>(std::move(messenger));
    });
