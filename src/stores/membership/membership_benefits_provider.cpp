/*
 * Serves the benefits by reading them through the membership store, with the repository's fetch as
 * the load. Session identity, repository and store are all watched, so a change in one of them
 * builds the value again.
 */
#include "stores/membership/membership_benefits_provider.h"

#include "api/membership/membership_module_repository.h"
#include "api/membership/membership_repository_providers.h"
#include "platform/session/session_providers.h"
#include "stores/membership/membership_resource_read.h"
#include "stores/membership/membership_store_providers.h"

namespace {

QCoro::Task<MembershipBenefits> loadMembershipBenefits(Ref ref)
{
    (void)ref.watch(sessionIdentityProvider);
    const std::shared_ptr<MembershipModuleRepository> repository = ref.watch(membershipModuleRepositoryProvider);
    const std::shared_ptr<CurrentUserMembershipStore> store = ref.watch(currentUserMembershipStoreProvider.notifier());
    // The load shares ownership of the repository, because the store keeps the first registered
    // load beyond this build.
    auto reading = readMembershipResource<MembershipBenefits>(
        ref, store, QStringLiteral("benefits"), [repository] { return repository->fetchBenefits(); });
    MembershipBenefits benefits = co_await std::move(reading);
    co_return benefits;
}

} // namespace

constinit const AsyncProvider<MembershipBenefits> membershipBenefitsProvider(
    "membershipBenefitsProvider", [](Ref ref) { return loadMembershipBenefits(std::move(ref)); });
