// The purchase controller's read-only answers: whether a purchase may be entered or confirmed and why not, the
// display state of the current purchase and the messages of the center and checkout. Computed anew on every call.
#include "viewmodels/membership/membership_purchase_controller_availability.h"

#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_store.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/clock.h"
#include "viewmodels/common/screen_action_runner.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Decodes the literal as UTF-8, so the Chinese texts below depend on the source being compiled
// with UTF-8 narrow strings.
QString availabilityText(const char *text)
{
    return QString::fromUtf8(text);
}

// A missing price and a price of zero both fail; the smallest amount that passes is 1 minor unit.
bool pricedPositively(const std::optional<MembershipMoney> &price)
{
    return price && price->minorUnits > 0;
}

} // namespace

std::shared_ptr<const MembershipStatus> MembershipPurchaseControllerAvailability::membership() const
{
    return m_context.currentMembership();
}

bool MembershipPurchaseControllerAvailability::membershipVerified() const
{
    return m_context.currentMembershipVerified();
}

bool MembershipPurchaseControllerAvailability::membershipLoading() const
{
    return m_context.membershipLoading();
}

std::exception_ptr MembershipPurchaseControllerAvailability::membershipReadError() const
{
    return m_context.membershipReadError();
}

bool MembershipPurchaseControllerAvailability::purchaseMembershipVerified() const
{
    // Asks the context for its present verdict through purchaseMembershipVerifiedNow(), whereas
    // canQuote and purchaseEntryUnavailableReason read the stored purchaseMembershipVerified flag.
    // Keep the two apart when changing either.
    return m_context.purchaseMembershipVerifiedNow();
}

bool MembershipPurchaseControllerAvailability::ownsOrderDisplay(const QString &orderId) const
{
    return m_context.ownsOrderDisplay(orderId);
}

// Returns a copy of the first plan whose code equals the selected cycle. Having no catalog and
// having no matching plan both give nullopt, so callers cannot tell the two apart without testing
// the catalog themselves.
std::optional<MembershipPlan> MembershipPurchaseControllerAvailability::selectedPlan() const
{
    if (!m_context.catalog)
        return std::nullopt;
    for (const MembershipPlan &plan : m_context.catalog->plans) {
        if (plan.code == m_context.selectedCycle)
            return plan;
    }
    return std::nullopt;
}

// Any one of four activities counts: an action, a restore being recovered, or the original
// purchase running or being queried. A catalog or membership refresh is not among them, which is
// why callers test refreshing separately.
bool MembershipPurchaseControllerAvailability::busy() const
{
    return m_context.actionRunning || m_context.restoreAccessRecovering || m_context.original().running
        || m_context.original().querying;
}

bool MembershipPurchaseControllerAvailability::hasPendingOperation() const
{
    return m_context.coordinator->store().hasUnresolved();
}

// The catalog's legal versions must equal the versions whose texts are readable. A catalog that
// lists no legal versions is refused before the comparison, so two empty maps never count as
// readable terms.
bool MembershipPurchaseControllerAvailability::hasReadablePurchaseTerms() const
{
    return m_context.catalog && !m_context.catalog->legalVersions.isEmpty()
        && sameMembershipTextMap(m_context.catalog->legalVersions, m_context.readableLegalVersions);
}

// Only Apple in-app purchase on iOS can be chosen, and only if the adapter supports purchases.
// canQuote includes this test, so every other platform is refused a quote there.
bool MembershipPurchaseControllerAvailability::canSelectChannel(PaymentChannel channel) const
{
    return m_context.coordinator->adapter().supportsPurchase() && m_context.platform == MembershipPlatform::ios
        && channel == PaymentChannel::appleIap;
}

// Opening the checkout asks less than buying: the sales switch, catalog and eligibility are not
// looked at. Web may open it too, although canSelectChannel keeps canQuote and canPurchase false
// on that platform.
bool MembershipPurchaseControllerAvailability::canOpenCheckout() const
{
    return m_context.current() && m_context.signedIn && !busy() && !m_context.coordinator->store().hasUnresolved()
        && (m_context.platform == MembershipPlatform::ios || m_context.platform == MembershipPlatform::web);
}

bool MembershipPurchaseControllerAvailability::canCheckPurchase() const
{
    return m_context.platform == MembershipPlatform::ios && canOpenCheckout() && !m_context.refreshing;
}

bool MembershipPurchaseControllerAvailability::purchaseSwitchOn() const
{
    // The callback is tested first because calling an empty std::function throws; an unset switch
    // therefore counts as off.
    return m_context.purchaseEnabled && m_context.purchaseEnabled();
}

// Decides whether a quote makes sense for the selected plan and channel. It leaves out busy,
// refreshing and the accepted agreements, so those can change without affecting the answer;
// canPurchase adds them.
bool MembershipPurchaseControllerAvailability::canQuote() const
{
    if (!purchaseSwitchOn() || !m_context.signedIn || !m_context.coordinator->store().recoveryReady())
        return false;
    // The verified flag does not replace the null test: the membership is dereferenced here and in
    // the next condition, so both must hold first.
    if (!m_context.current() || !m_context.purchaseMembershipVerified || !m_context.purchaseMembership
        || !m_context.purchaseMembership->purchaseEligible)
        return false;
    // A running membership blocks only on iOS, while a future interval blocks on every platform. A
    // catalog that is loaded but no longer current is refused as well.
    if ((m_context.platform == MembershipPlatform::ios && m_context.purchaseMembership->activeNow)
        || !m_context.purchaseMembership->futureIntervals.isEmpty() || !m_context.catalogCurrent)
        return false;
    if (!m_context.catalog || !m_context.catalog->salesEnabled)
        return false;
    const std::optional<MembershipPlan> plan = selectedPlan();
    if (!plan || !plan->sellable || !plan->price)
        return false;
    return !m_context.catalog->legalVersions.isEmpty() && hasReadablePurchaseTerms()
        && canSelectChannel(m_context.selectedChannel) && !m_context.coordinator->store().hasUnresolved();
}

// A quote is tied to the selection and catalog it was made for. If the catalog revision moves on,
// the quote stops matching even when product, channel, price and terms are all unchanged.
bool MembershipPurchaseControllerAvailability::quoteMatchesCatalog() const
{
    if (!m_context.quote || !m_context.catalog)
        return false;
    const std::optional<MembershipPlan> plan = selectedPlan();
    // Folds a missing plan and a plan without a price into one empty value, so the comparison
    // below never dereferences an absent plan.
    const std::optional<MembershipMoney> planPrice = plan ? plan->price : std::nullopt;
    return m_context.quote->productId == m_context.selectedCycle
        && m_context.quote->channel == m_context.selectedChannel
        && m_context.quote->catalogRevision == m_context.catalog->catalogRevision && m_context.quote->price == planPrice
        && sameMembershipTextMap(m_context.quote->legalVersions, m_context.catalog->legalVersions);
}

// The final gate for confirming a purchase. The general conditions come first because canQuote
// guarantees a catalog and a sellable, priced plan, which the later steps rely on.
bool MembershipPurchaseControllerAvailability::canPurchase() const
{
    if (!purchaseSwitchOn() || !canQuote() || busy() || m_context.refreshing || !m_context.agreementsAccepted)
        return false;
    // The expiry must lie strictly in the future: a quote that expires at exactly the current
    // instant is already refused.
    if (!m_context.quote || !m_context.quote->allowed || !(m_context.quote->expiresAt > m_context.clock->now()))
        return false;
    if (!pricedPositively(m_context.quote->price) || !quoteMatchesCatalog())
        return false;
    const bool ios = m_context.platform == MembershipPlatform::ios;
    if (ios) {
        // On iOS the quoted mode must agree with the trial eligibility, and an unknown eligibility
        // stops the purchase outright. For example, an eligible buyer holding a paid quote is
        // refused, and so is an ineligible buyer holding a trial quote.
        const TrialEligibility eligibility = m_context.quote->trialEligibility;
        if (eligibility == TrialEligibility::unknown)
            return false;
        const bool consistent
            = (m_context.quote->mode == PurchaseMode::trial && eligibility == TrialEligibility::eligible)
            || (m_context.quote->mode == PurchaseMode::paid && eligibility == TrialEligibility::ineligible);
        if (!consistent)
            return false;
    }
    if (m_context.quote->mode == PurchaseMode::paid)
        return true;
    // Reached only for a quote that is not paid, which needs iOS and a catalog with trials
    // enabled. The catalog is dereferenced without a test because canQuote has already returned
    // false when there is none.
    return ios && m_context.catalog->trialEnabled;
}

// Gives the first obstacle found, and nullopt when entry is open, so the order of the checks
// decides which text the user sees. With a refresh running and an older purchase unresolved, for
// instance, the refresh text wins and the unresolved one appears only afterwards.
std::optional<QString> MembershipPurchaseControllerAvailability::purchaseEntryUnavailableReason() const
{
    if (!m_context.current() || !m_context.signedIn)
        return availabilityText("请登录当前购买归属账号后重试");
    if (m_context.platform != MembershipPlatform::ios)
        return availabilityText("当前平台仅展示会员信息，会员购买仅支持 iOS 客户端");
    if (!purchaseSwitchOn())
        return availabilityText("新购能力尚未就绪，请刷新或核对服务端销售配置");
    if (m_context.refreshing)
        return availabilityText("正在刷新商品与会员状态");
    if (busy())
        return availabilityText("正在处理购买，请稍候");
    if (m_context.coordinator->store().hasUnresolved())
        return availabilityText("有一笔购买尚未完成，请先核对原购买进度");
    if (!m_context.catalog || !m_context.catalogCurrent)
        return availabilityText("商品信息读取失败，请刷新重试");
    if (!m_context.catalog->salesEnabled)
        return availabilityText("服务端暂未开放新购，请稍后重试");
    const std::optional<MembershipPlan> plan = selectedPlan();
    if (!plan)
        return availabilityText("所选周期商品未提供，请刷新或选择其他周期");
    if (!plan->sellable)
        return availabilityText("所选周期暂不可购买，请选择其他周期");
    if (!plan->price)
        return availabilityText("所选商品价格不可用，请刷新重试");
    // Every path inside this block returns, so the two returns after it speak only of an
    // eligibility that is not verified.
    if (m_context.purchaseMembershipVerified) {
        if (m_context.purchaseMembership && m_context.purchaseMembership->activeNow)
            return availabilityText("当前会员仍有效，请前往订阅管理查看");
        if (m_context.purchaseMembership && !m_context.purchaseMembership->futureIntervals.isEmpty())
            return availabilityText("已有待生效会员时段，请先查看会员时段");
        // A null membership falls through the two tests above and is treated here as not eligible.
        if (!m_context.purchaseMembership || !m_context.purchaseMembership->purchaseEligible)
            return availabilityText("当前账号暂不符合新购条件，请核对已有订阅或原购买进度");
        if (m_context.catalog->legalVersions.isEmpty())
            return availabilityText("购买条款暂不可用，请稍后重试");
        // This call cannot yield nullopt here, because a current catalog was established above and
        // the terms were just found unreadable. That matters, since nullopt would tell the caller
        // that entry is open.
        if (!hasReadablePurchaseTerms())
            return purchaseTermsUnavailableReason();
        if (!canSelectChannel(m_context.selectedChannel))
            return availabilityText("当前支付渠道不可用，请稍后重试");
        // Recovery of the original purchase record is the last condition; only when it is ready
        // does the method report no obstacle.
        if (m_context.coordinator->store().recoveryReady())
            return std::nullopt;
        return availabilityText("原购买记录尚未核对完成，请刷新重试");
    }
    // A failed eligibility read gets its own message, with the given text as fallback; without an
    // error the eligibility simply has not been checked yet.
    if (m_context.purchaseMembershipError)
        return ScreenActionRunner::messageOf(m_context.purchaseMembershipError, QStringLiteral("购买资格暂时无法核实，请重试"));
    return availabilityText("购买资格尚未核实，请重新核对");
}

// Speaks up only for a current catalog with unreadable terms. With a missing or outdated catalog
// it returns nullopt, so an empty answer is no proof that the terms can be read.
std::optional<QString> MembershipPurchaseControllerAvailability::purchaseTermsUnavailableReason() const
{
    if (m_context.catalog && m_context.catalogCurrent && !hasReadablePurchaseTerms())
        return availabilityText("会员协议与续订说明暂不可用，暂不能购买");
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseControllerAvailability::purchaseUnavailableReason() const
{
    // Entry obstacles outrank quote obstacles, so the quote is examined only once entry itself is
    // open.
    if (std::optional<QString> entry = purchaseEntryUnavailableReason())
        return entry;
    if (!m_context.quote)
        return availabilityText("购买报价尚未确认，请刷新重试");
    if (!m_context.quote->allowed)
        return availabilityText("服务端未批准本次报价，请刷新或核对原购买");
    if (!(m_context.quote->expiresAt > m_context.clock->now()))
        return availabilityText("购买报价已过期，请刷新后重新确认");
    if (!m_context.agreementsAccepted)
        return availabilityText("请先阅读并勾选会员购买条款");
    // Catches the refusals that have no text of their own: a price that is not positive, a quote
    // that no longer matches the catalog, or a trial mode that disagrees with the eligibility.
    // These end in the general text below.
    if (canPurchase())
        return std::nullopt;
    return availabilityText("购买信息或资格已变化，请刷新后重新确认");
}

// Merges what the store knows with the last read order into one display state. The order of the
// tests is the rule: confirmed facts come before uncertain ones, and the plain order state is the
// fallback.
std::optional<MembershipOrderState> MembershipPurchaseControllerAvailability::purchaseState() const
{
    if (!m_context.current() || !m_context.signedIn)
        return std::nullopt;
    // A confirmed delivery settles the matter before the order is looked at, so an older order
    // state cannot pull the display back.
    if (m_context.coordinator->store().hasConfirmedPurchaseDelivery())
        return MembershipOrderState::succeeded;
    const PurchaseSnapshot &s = m_context.original();
    const bool unresolved = m_context.coordinator->store().hasUnresolved();
    const std::optional<MembershipOrderState> orderState
        = s.order ? std::optional(s.order->purchaseState()) : std::nullopt;
    // Once a new purchase has been prepared for this closed unpaid order, the order is no longer
    // shown as the current state. An unresolved operation, or a different repurchase order id,
    // keeps it visible.
    if (!unresolved && s.order && m_context.repurchaseOrderId == s.order->orderId
        && orderState == MembershipOrderState::closedUnpaid)
        return std::nullopt;
    // Success and entitlement processing are tested before the cancellation, so a known
    // cancellation cannot hide an order that has already come this far.
    if (orderState == MembershipOrderState::succeeded || orderState == MembershipOrderState::entitlementProcessing)
        return orderState;
    // A known cancellation is shown as uncertain payment rather than as a closed order.
    if (m_context.coordinator->store().hasKnownCancellation())
        return MembershipOrderState::paymentUncertain;
    if (hasPendingApplePurchase())
        return MembershipOrderState::paymentProcessing;
    // Awaiting payment is confirmed here only for a freshly read order with a launch
    // authorization. The same order state without them goes on to the stage test, where a stage
    // such as launch_requested turns it into uncertain payment.
    if (s.orderFresh && orderState == MembershipOrderState::awaitingPayment
        && m_context.coordinator->store().hasLaunchAuthorization())
        return MembershipOrderState::awaitingPayment;
    if (unresolved) {
        // Reading the record here relies on an unresolved store always having one in the snapshot.
        const QString &stage = s.record->stage;
        if (stage == QLatin1String("intent_creating") || stage == QLatin1String("launch_preparing")
            || stage == QLatin1String("launch_requested"))
            return MembershipOrderState::paymentUncertain;
    }
    return orderState;
}

std::optional<std::chrono::milliseconds> MembershipPurchaseControllerAvailability::originalPaymentRemaining() const
{
    return m_context.coordinator->store().originalPaymentRemaining();
}

bool MembershipPurchaseControllerAvailability::originalPaymentWindowExpired() const
{
    const std::optional<MembershipPurchaseOrder> &order = m_context.original().order;
    // An empty remaining time compares unequal to 0ms, so an unknown window is not reported as
    // expired, and 1ms left still counts as open. The order's own windowExpired flag is enough by
    // itself.
    return (order && order->windowExpired) || originalPaymentRemaining() == 0ms;
}

std::optional<QString> MembershipPurchaseControllerAvailability::readErrorMessage() const
{
    if (const std::exception_ptr membershipError = m_context.membershipReadError())
        return ScreenActionRunner::messageOf(membershipError, QStringLiteral("会员状态暂时无法同步，请重试"));
    if (m_context.catalogError)
        return ScreenActionRunner::messageOf(m_context.catalogError, QStringLiteral("商品信息暂时无法读取，请重试"));
    return std::nullopt;
}

// The most specific message wins: the running action's, then the purchase's, then a read error,
// and last the original purchase's. That last one is used only while something is unresolved or an
// order is present.
std::optional<QString> MembershipPurchaseControllerAvailability::message() const
{
    if (m_context.actionMessage)
        return m_context.actionMessage;
    if (m_context.purchaseMessage)
        return m_context.purchaseMessage;
    if (std::optional<QString> readError = readErrorMessage())
        return readError;
    if (m_context.coordinator->store().hasUnresolved() || m_context.original().order)
        return m_context.original().message;
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseControllerAvailability::membershipCenterMessage() const
{
    // While a restore is pending, the center shows read errors only; action, purchase and original
    // purchase messages are held back.
    if (!hasPendingRestore())
        return message();
    return readErrorMessage();
}

// Unlike readErrorMessage, this puts the catalog first and reports the purchase eligibility read
// instead of the displayed membership's error.
std::optional<QString> MembershipPurchaseControllerAvailability::purchaseReadErrorMessage() const
{
    if (m_context.catalogError)
        return ScreenActionRunner::messageOf(m_context.catalogError, QStringLiteral("商品信息暂时无法读取，请重试"));
    if (m_context.purchaseMembershipError)
        return ScreenActionRunner::messageOf(m_context.purchaseMembershipError, QStringLiteral("购买资格暂时无法核实，请重试"));
    return std::nullopt;
}

// Tells whether the subscription status should be synchronized through the channel: the verified
// membership is neither eligible, active nor scheduled, although the product could otherwise be
// sold. Any of those three answers already explains the account's position, so the method stops
// there.
bool MembershipPurchaseControllerAvailability::needsSubscriptionAuthority() const
{
    if (m_context.platform != MembershipPlatform::ios || busy() || !m_context.purchaseMembershipVerifiedNow()
        || !m_context.purchaseMembership)
        return false;
    const MembershipStatus &eligibility = *m_context.purchaseMembership;
    if (eligibility.purchaseEligible || eligibility.activeNow || !eligibility.futureIntervals.isEmpty())
        return false;
    if (!purchaseSwitchOn() || !m_context.catalogCurrent || !m_context.catalog || !m_context.catalog->salesEnabled)
        return false;
    const std::optional<MembershipPurchaseOrder> &order = m_context.original().order;
    QString code = m_context.selectedCycle;
    // An unresolved purchase is judged by the product of its order, not by the cycle now selected,
    // which the user may have changed since.
    if (m_context.coordinator->store().hasUnresolved())
        code = order ? order->productId : QString();
    const bool planOffered = std::any_of(m_context.catalog->plans.begin(), m_context.catalog->plans.end(),
        [&code](const MembershipPlan &plan) { return plan.code == code && plan.sellable && plan.price; });
    // The adapter must also offer the synchronization capability; a null pointer means it does
    // not, and the answer is false.
    return planOffered && hasReadablePurchaseTerms()
        && purchaseChannelCapability<SubscriptionStatusSynchronizationAdapter>(m_context.coordinator->adapter())
        != nullptr;
}

bool MembershipPurchaseControllerAvailability::shouldSyncSubscription() const
{
    // Narrower than needsSubscriptionAuthority: an unresolved purchase rules it out, so its branch
    // for the order's product matters only to direct callers.
    return !m_context.coordinator->store().hasUnresolved() && needsSubscriptionAuthority();
}

bool MembershipPurchaseControllerAvailability::restoreRecord(const std::optional<PurchaseJournalRecord> &record)
{
    // A restore is recognized by the kind field in the stored command's payload; no record means
    // no restore.
    return record && purchasePayloadText(record->command.payload(), "kind", QStringLiteral("restore_apple"));
}

bool MembershipPurchaseControllerAvailability::hasPendingRestore() const
{
    // Both parts are needed: a restore record that stays in the snapshot after being resolved no
    // longer counts as pending.
    return m_context.coordinator->store().hasUnresolved() && restoreRecord(m_context.original().record);
}

bool MembershipPurchaseControllerAvailability::canManage() const
{
    // Management needs a loaded catalog that enables it, but not a current one, and does not
    // depend on sales being open.
    return m_context.signedIn && !busy() && m_context.platform == MembershipPlatform::ios && m_context.catalog
        && m_context.catalog->manageEnabled && m_context.coordinator->adapter().supportsManagement();
}

bool MembershipPurchaseControllerAvailability::showAppleServiceEntries() const
{
    if (m_context.platform == MembershipPlatform::ios)
        return true;
    const std::shared_ptr<const MembershipStatus> status = m_context.currentMembership();
    if (!status)
        return false;
    // Off iOS, either an Apple subscription or a single source from the Apple channel is enough to
    // show the entries.
    return status->appleSubscription.has_value()
        || std::any_of(status->sources.begin(), status->sources.end(),
            [](const MembershipSource &source) { return source.channel == u"apple_iap"; });
}
