#include "stores/membership/membership_benefits_provider.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "stores/membership/membership_resource_read.h"
#include "stores/membership/membership_store_providers.h"

namespace {

QCoro::Task<MembershipBenefits> requestMembershipBenefits(std::shared_ptr<NetworkClient> client)
{
    auto reading = client->get<MembershipBenefits>(QStringLiteral("/membership/benefits/v2"), &MembershipBenefits::decode);
    MembershipBenefits benefits = co_await std::move(reading);
    co_return benefits;
}

QCoro::Task<MembershipBenefits> loadMembershipBenefits(Ref ref)
{
    (void)ref.watch(sessionIdentityProvider);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
    const std::shared_ptr<CurrentUserMembershipStore> store = ref.watch(currentUserMembershipStoreProvider.notifier());
    auto reading = readMembershipResource<MembershipBenefits>(
        ref, store, QStringLiteral("benefits"), [client] { return requestMembershipBenefits(client); });
    MembershipBenefits benefits = co_await std::move(reading);
    co_return benefits;
}

} // namespace

const AsyncProvider<MembershipBenefits> membershipBenefitsProvider(
    "membershipBenefitsProvider", loadMembershipBenefits);
