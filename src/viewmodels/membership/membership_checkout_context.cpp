/*
 * Answers the questions the checkout's screen state and payment runs both ask, from the controller
 * and store currently set on the shared object. Nothing is cached: each answer is worked out from
 * their state at the time of the call, so it may differ after a wait. The price checks feed
 * requiresRecovery, which in turn decides existingOrderMode.
 */
#include "viewmodels/membership/membership_checkout_context.h"

#include "api/membership/membership_display_catalog.h"
#include "services/payment/purchase_coordinator.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

MembershipCheckoutContext::MembershipCheckoutContext(ScreenAction::IdentityReader identity)
    : m_identity(std::move(identity))
{
}

MembershipCheckoutContext::~MembershipCheckoutContext() = default;

// Without a reader the answer is a default identity.
SessionIdentity MembershipCheckoutContext::identityNow() const
{
    return m_identity ? m_identity() : SessionIdentity {};
}

bool MembershipCheckoutContext::isIos() const
{
    return controller && controller->context().platform == MembershipPlatform::ios;
}

bool MembershipCheckoutContext::isWeb() const
{
    return controller && controller->context().platform == MembershipPlatform::web;
}

// Compares addresses only, so a refresh still running for an earlier controller does not count for
// the current one.
bool MembershipCheckoutContext::pageRefreshing() const
{
    return controller && refreshingController == controller.get();
}

// Needs controller to be set; unlike the platform checks above it does not test for null.
bool MembershipCheckoutContext::hasPendingRestore() const
{
    return controller->availability().hasPendingRestore();
}

std::optional<MembershipMoney> MembershipCheckoutContext::price(const QString &planCode) const
{
    if (!store || !store->state().catalog)
        return std::nullopt;
    return store->state().catalog->priceFor(planCode);
}

std::optional<MembershipCheckoutPriceSignature> MembershipCheckoutContext::priceSignature(const QString &planCode) const
{
    if (!store || !store->state().catalog)
        return std::nullopt;
    const MembershipDisplayCatalog &catalog = *store->state().catalog;
    const std::optional<MembershipMoney> money = catalog.priceFor(planCode);
    // A plan without a price still gets a signature, with amount and currency empty, so a price
    // that appears or vanishes makes two signatures differ.
    return MembershipCheckoutPriceSignature { catalog.catalogRevision, planCode,
        money ? std::optional(money->minorUnits) : std::nullopt, money ? std::optional(money->currency) : std::nullopt };
}

bool MembershipCheckoutContext::displayReadyForPurchase() const
{
    const std::optional<PurchaseQuote> &quote = controller->context().quote;
    return quote && store && store->matchesPrice(quote->productId, quote->catalogRevision, quote->price);
}

// An order without a confirmed catalog revision cannot be matched and counts as not ready.
bool MembershipCheckoutContext::displayReadyForOriginal() const
{
    const std::optional<MembershipPurchaseOrder> &order = controller->coordinator().state().order;
    return order && order->confirmationCatalogRevision && store
        && store->matchesPrice(order->productId, *order->confirmationCatalogRevision, order->confirmationPrice);
}

// An unresolved purchase is recoverable in place only if it can be reviewed and its confirmed
// price is still the displayed one; failing either sends it to recovery.
bool MembershipCheckoutContext::requiresRecovery() const
{
    return controller && controller->coordinator().store().hasUnresolved()
        && (!controller->availability().canReviewOriginal() || !displayReadyForOriginal());
}

bool MembershipCheckoutContext::existingOrderMode() const
{
    if (!controller)
        return false;
    if (requiresRecovery())
        return true;
    const PurchaseSnapshot &original = controller->coordinator().state();
    const std::optional<QString> recordOrder = original.record ? original.record->orderId : std::nullopt;
    const std::optional<QString> heldOrder = original.order ? std::optional(original.order->orderId) : std::nullopt;
    // Two empty ids compare equal. For a closed unpaid order, record "A" with order "A" gives
    // true, as does having neither id, while record "A" with order "B" or with no order gives
    // false.
    return controller->availability().purchaseState() == MembershipOrderState::closedUnpaid && recordOrder == heldOrder;
}
