#include "viewmodels/membership/membership_order_screen_holders.h"

#include "api/membership/membership_purchase_repository.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/membership/membership_order_detail_holder.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_progress_holder.h"

namespace {

bool membershipOrderSignedIn(ProviderContainer &providers)
{
    const std::optional<QString> &user = providers.read(sessionIdentityProvider).userId;
    return user && !user->trimmed().isEmpty();
}

} // namespace

namespace MembershipOrderScreenHolders {

std::shared_ptr<MembershipOrderDetailHolder> detail(ProviderContainer &providers, const QString &orderId)
{
    return std::make_shared<MembershipOrderDetailHolder>(orderId, providers.read(membershipPurchaseRepositoryProvider),
        providers.read(membershipPurchaseControllerProvider.notifier()), membershipOrderSignedIn(providers));
}

std::shared_ptr<MembershipPurchaseProgressHolder> progress(
    ProviderContainer &providers, const std::optional<QString> &orderId, bool returnToCenter)
{
    return std::make_shared<MembershipPurchaseProgressHolder>(orderId, returnToCenter,
        providers.read(membershipPurchaseRepositoryProvider), providers.read(membershipPurchaseControllerProvider.notifier()),
        membershipOrderSignedIn(providers));
}

} // namespace MembershipOrderScreenHolders
