/*
 * Reads the capabilities through the membership store and derives single on/off switches from the
 * result. The switch providers watch the capabilities provider, so a new value or an error passes
 * on to them. The purchase switches and the preflight check give a fixed false whatever the server
 * reports.
 */
#include "stores/membership/membership_capabilities_providers.h"

#include "api/membership/membership_module_repository.h"
#include "api/membership/membership_repository_providers.h"
#include "platform/session/session_providers.h"
#include "stores/membership/membership_resource_read.h"
#include "stores/membership/membership_store_providers.h"

namespace {

QCoro::Task<MembershipModuleCapabilities> loadMembershipCapabilities(Ref ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const std::shared_ptr<MembershipModuleRepository> repository = ref.watch(membershipModuleRepositoryProvider);
    // Leaves before the store is watched, so no resource is registered for a signed-out session.
    if (!identity.hasAuthenticatedUser())
        co_return MembershipModuleCapabilities::allOff();
    const std::shared_ptr<CurrentUserMembershipStore> store = ref.watch(currentUserMembershipStoreProvider.notifier());
    auto reading = readMembershipResource<MembershipModuleCapabilities>(
        ref, store, membershipCapabilitiesResourceKey(), [repository] { return repository->fetchCapabilities(); },
        [](const MembershipModuleCapabilities &value) {
            // The server's age in seconds becomes the store's microseconds: 300 gives 300,000,000.
            return std::chrono::microseconds(std::chrono::seconds(value.maxAgeSeconds));
        });
    MembershipModuleCapabilities capabilities = co_await std::move(reading);
    co_return capabilities;
}

// An error wins over an older value that is still present, so the switch goes off. A value kept
// during a reload still counts, as loading is not tested here.
bool lastKnownCapability(const AsyncValue<MembershipModuleCapabilities> &value, bool MembershipModuleCapabilities::*field)
{
    if (value.hasError() || !value.maybeValue())
        return false;
    return (*value.maybeValue()).*field;
}

QCoro::Task<bool> membershipPreflightDeclines()
{
    co_return false;
}

} // namespace

// Has to stay equal to the literal the store uses in refreshVisible(); with another text that
// refresh would find no such resource and skip it.
QString membershipCapabilitiesResourceKey()
{
    return QStringLiteral("capabilities");
}

// Disposed once nobody watches it, while the resource stays registered in the store.
constinit const AsyncProvider<MembershipModuleCapabilities> membershipModuleCapabilitiesProvider
    = AsyncProvider<MembershipModuleCapabilities>::autoDispose(
        "membershipModuleCapabilitiesProvider", [](Ref ref) { return loadMembershipCapabilities(std::move(ref)); });

const Provider<bool> membershipModuleEnabledProvider = Provider<bool>::autoDispose(
    "membershipModuleEnabledProvider", [](Ref &ref) {
        return lastKnownCapability(
            ref.watch(membershipModuleCapabilitiesProvider), &MembershipModuleCapabilities::moduleEnabled);
    });

const Provider<bool> membershipBenefitsEntryEnabledProvider = Provider<bool>::autoDispose(
    "membershipBenefitsEntryEnabledProvider", [](Ref &ref) {
        return lastKnownCapability(
            ref.watch(membershipModuleCapabilitiesProvider), &MembershipModuleCapabilities::benefitsEnabled);
    });

const Provider<bool> membershipPurchaseEntryEnabledProvider
    = Provider<bool>::autoDispose("membershipPurchaseEntryEnabledProvider", [](Ref &) { return false; });

// The watch is there for its effect alone; its result does not enter the answer.
const Provider<bool> membershipModulePurchaseEnabledProvider
    = Provider<bool>::autoDispose("membershipModulePurchaseEnabledProvider", [](Ref &ref) {
          (void)ref.watch(membershipModuleCapabilitiesProvider);
          return false;
      });

// Hands out a function, so each call makes a new task that is already resolved to false.
const Provider<std::function<QCoro::Task<bool>()>> membershipPurchasePreflightProvider(
    "membershipPurchasePreflightProvider",
    [](Ref &) -> std::function<QCoro::Task<bool>()> { return [] { return membershipPreflightDeclines(); }; });
