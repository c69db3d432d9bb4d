/*
 * Builds the state holders of the two order screens from the session's providers. Both builders
 * subscribe to the shared one-order read, take its notifier and the purchase controller from the
 * container, and then move the subscription into the new holder, so the read stays kept for as
 * long as the screen holds it.
 */
#include "viewmodels/membership/membership_order_screen_holders.h"

#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/membership/membership_order_detail_state.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"
#include "viewmodels/membership/orders_history_providers.h"

namespace {

// A missing user id and one made of whitespace both count as signed out. The holders receive the
// answer as a plain value when they are built.
bool membershipOrderSignedIn(ProviderContainer &providers)
{
    const std::optional<QString> &user = providers.read(sessionIdentityProvider).userId;
    return user && !user->trimmed().isEmpty();
}

// Keeps the order's one-order read of this session alive while a screen holds it.
ProviderSubscription membershipOrderReadKept(ProviderContainer &providers, const QString &orderId)
{
    return providers.listen(orderDetailProvider(orderId), [](const auto &, const auto &) {});
}

} // namespace

namespace MembershipOrderScreenHolders {

std::shared_ptr<MembershipOrderDetailState> detail(ProviderContainer &providers, const QString &orderId)
{
    // Subscribing comes before the notifier is read, so the read is already kept while the holder
    // is being constructed.
    ProviderSubscription kept = membershipOrderReadKept(providers, orderId);
    auto holder = std::make_shared<MembershipOrderDetailState>(providers.read(orderDetailProvider(orderId).notifier()),
        providers.read(membershipPurchaseControllerProvider.notifier()), membershipOrderSignedIn(providers));
    holder->keepRead(std::move(kept));
    return holder;
}

std::shared_ptr<MembershipPurchaseProgressState> progress(
    ProviderContainer &providers, const std::optional<QString> &orderId, bool returnToCenter)
{
    // Without an order id the subscription stays empty and the read passed below is null.
    ProviderSubscription kept = orderId ? membershipOrderReadKept(providers, *orderId) : ProviderSubscription();
    auto holder = std::make_shared<MembershipPurchaseProgressState>(orderId, returnToCenter,
        orderId ? providers.read(orderDetailProvider(*orderId).notifier()) : nullptr,
        providers.read(membershipPurchaseControllerProvider.notifier()), membershipOrderSignedIn(providers));
    holder->keepRead(std::move(kept));
    return holder;
}

} // namespace MembershipOrderScreenHolders
