// The purchase controller's shared facts: session checks, membership storage and what a change clears.
#include "viewmodels/membership/membership_purchase_controller_context.h"

#include "api/client/api_exception.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/json_read.h"

#include <algorithm>

// The initialiser is positional and must follow the member order of MembershipPurchaseSnapshot.
// Swapping neighbours of one type, such as refreshing and actionRunning, would still compile. The
// confirmation is shared with the context, not copied.
MembershipPurchaseSnapshot MembershipPurchaseControllerContext::snapshot() const
{
    return MembershipPurchaseSnapshot { signedIn, platform, catalog, catalogCurrent, catalogError, readableLegalVersions,
        refreshing, actionRunning, quote, selectedCycle, selectedChannel, agreementsAccepted, restoreAccessRecovering,
        checkoutConfirmation, original() };
}

bool MembershipPurchaseControllerContext::current() const
{
    // The scope is asked for anew on each call, so a session change is noticed without anyone
    // reporting it. Without a currentScope function nothing is current.
    return !disposed && currentScope && currentScope() == scope;
}

qint64 MembershipPurchaseControllerContext::privateEpoch() const
{
    return original().privateEpoch;
}

bool MembershipPurchaseControllerContext::isCurrentPrivateEpoch(qint64 epoch) const
{
    return current() && epoch == privateEpoch();
}

bool MembershipPurchaseControllerContext::ownsOrderDisplay(const QString &orderId) const
{
    const std::optional<PurchaseJournalRecord> &record = original().record;
    return !record || record->orderId == orderId;
}

void MembershipPurchaseControllerContext::changed()
{
    // A change in an ended session is dropped, so callers may call this after a wait without
    // checking the scope first.
    if (!current())
        return;
    if (publishChange)
        publishChange();
}

std::shared_ptr<const MembershipStatus> MembershipPurchaseControllerContext::currentMembership() const
{
    // A given store wins even when it holds no value; the local field is not a fallback for it.
    if (store)
        return store->membership().value();
    return membership;
}

bool MembershipPurchaseControllerContext::currentMembershipVerified() const
{
    if (store)
        return store->membership().valid();
    return membershipVerified;
}

bool MembershipPurchaseControllerContext::membershipLoading() const
{
    return membershipReadRunning || (store && store->membership().reading());
}

std::exception_ptr MembershipPurchaseControllerContext::membershipReadError() const
{
    // The store's error comes first, but the local error is still reported when the store has
    // none.
    if (store && store->membership().error())
        return store->membership().error();
    return membershipError;
}

bool MembershipPurchaseControllerContext::purchaseMembershipVerifiedNow() const
{
    return current() && purchaseMembershipVerified;
}

void MembershipPurchaseControllerContext::setMembershipAbsent()
{
    if (store)
        store->membership().dropValueQuietly();
    else
        membership.reset();
}

void MembershipPurchaseControllerContext::setMembershipVerified(bool verified)
{
    // With a store, passing true changes only this field, and currentMembershipVerified goes on
    // answering from the store.
    membershipVerified = verified;
    // The store's flag is only ever cleared from here; clearing a cleared flag would only notify again.
    if (store && !verified && store->membership().valid())
        store->membership().markStale();
}

// Raising the generations makes late answers recognisable: quoteWith, for one, drops a quote whose
// readGeneration has moved on. The catalog and the selected plan and channel are kept. It does not
// call changed, so publishing is left to the caller.
void MembershipPurchaseControllerContext::forgetPurchaseState()
{
    originalSyncPending = false;
    purchaseMessage.reset();
    restoreAccessError = nullptr;
    restoreAccessOperationId.reset();
    actionMessage.reset();
    actionOperationId.reset();
    quote.reset();
    agreementsAccepted = false;
    ++confirmationGeneration;
    checkoutConfirmation.reset();
    ++readGeneration;
    clearPurchaseMembership();
    membershipVerified = false;
    setMembershipAbsent();
    setMembershipVerified(false);
    if (store && !store->readDenied())
        store->deny(std::make_exception_ptr(ApiException(
            ApiExceptionType::business, QStringLiteral("当前账号无法读取会员与原购买记录，请重新核对账号与访问权限"))));
}

void MembershipPurchaseControllerContext::hidePrivateState()
{
    // forgetPurchaseState leaves the coordinator alone, so the coordinator's own private state is
    // hidden here.
    coordinator->hidePrivateState();
    forgetPurchaseState();
}

void MembershipPurchaseControllerContext::clearPurchaseMembership()
{
    // A read that noted the earlier number can tell that its answer belongs to the time before the
    // clear.
    ++purchaseReadGeneration;
    purchaseMembership.reset();
    purchaseMembershipVerified = false;
    purchaseMembershipError = nullptr;
    purchaseDisplayEnvironment.reset();
    purchaseOperationId.reset();
}

// Unlike forgetPurchaseState, this publishes the change. It leaves purchaseMessage untouched, so a
// caller that wants to explain the clearing sets that message itself.
void MembershipPurchaseControllerContext::clearConfirmation()
{
    ++confirmationGeneration;
    checkoutConfirmation.reset();
    actionMessage.reset();
    quote.reset();
    agreementsAccepted = false;
    changed();
}

bool sameMembershipTextMap(const MembershipTextMap &a, const MembershipTextMap &b)
{
    // The search below only looks for entries of a in b, so the size test is what catches an extra
    // entry in b.
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&b](const std::pair<QString, QString> &entry) {
        return std::any_of(
            b.begin(), b.end(), [&entry](const std::pair<QString, QString> &other) { return other == entry; });
    });
}

bool purchasePayloadText(const Json &payload, const char *key, const QString &expected)
{
    return JsonRead::stringOrNone(payload, key) == expected;
}

QString membershipTransitionKey(const MembershipStatus &membership)
{
    // The server time is part of the key, so two reads with the same entitlement revision and next
    // transition still give different keys when their server times differ.
    return membership.entitlementRevision + QLatin1Char('|') + membership.serverTime.toIsoUtc() + QLatin1Char('|')
        + (membership.nextTransitionAt ? membership.nextTransitionAt->toIsoUtc() : QStringLiteral("null"));
}

bool checkoutCatalogMatches(
    const MembershipCheckoutConfirmation &confirmation, const std::optional<PurchaseCatalog> &catalog)
{
    if (!catalog || catalog->catalogRevision != confirmation.displayCatalogRevision || !catalog->salesEnabled
        || !sameMembershipTextMap(catalog->legalVersions, confirmation.legalVersions))
        return false;
    // A plan without a price never matches, and the price is tested before it is read. If the
    // confirmed plan is still listed but at another price, the result is false.
    return std::any_of(catalog->plans.begin(), catalog->plans.end(), [&confirmation](const MembershipPlan &plan) {
        return plan.code == confirmation.cycle && plan.sellable && plan.price
            && *plan.price == confirmation.displayPrice;
    });
}

QCoro::Task<void> settleMembershipPurchaseRun(QCoro::Task<void> task, Completer<void> run, std::function<void()> ended)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // run is held by value, so it can still be settled after ended has made the owner drop its own
    // copy.
    ended();
    if (failure)
        run.fail(failure);
    else
        run.complete();
}
