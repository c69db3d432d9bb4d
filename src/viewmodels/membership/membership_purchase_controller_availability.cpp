// The purchase controller's read-only answers: whether a purchase may be entered or confirmed and why not, the
// display state of the current purchase and the messages of the center and checkout. Computed anew on every call.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "services/payment/purchase_channel.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/clock.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

QString availabilityText(const char *text)
{
    return QString::fromUtf8(text);
}

bool pricedPositively(const std::optional<MembershipMoney> &price)
{
    return price && price->minorUnits > 0;
}

} // namespace

QString membershipPurchaseErrorText(const std::exception_ptr &error, const char *fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure.message();
    } catch (...) {
    }
    return availabilityText(fallback);
}

std::optional<MembershipPlan> MembershipPurchaseController::selectedPlan() const
{
    if (!m_catalog)
        return std::nullopt;
    for (const MembershipPlan &plan : m_catalog->plans) {
        if (plan.code == m_selectedCycle)
            return plan;
    }
    return std::nullopt;
}

bool MembershipPurchaseController::busy() const
{
    return m_actionRunning || m_restoreAccessRecovering || original().running || original().querying;
}

bool MembershipPurchaseController::hasPendingOperation() const
{
    return m_coordinator->hasUnresolved();
}

bool MembershipPurchaseController::hasReadablePurchaseTerms() const
{
    return m_catalog && !m_catalog->legalVersions.isEmpty()
        && sameMembershipTextMap(m_catalog->legalVersions, m_readableLegalVersions);
}

bool MembershipPurchaseController::canSelectChannel(PaymentChannel channel) const
{
    return m_coordinator->adapter().supportsPurchase() && m_platform == MembershipPlatform::ios
        && channel == PaymentChannel::appleIap;
}

bool MembershipPurchaseController::canOpenCheckout() const
{
    return current() && m_signedIn && !busy() && !m_coordinator->hasUnresolved()
        && (m_platform == MembershipPlatform::ios || m_platform == MembershipPlatform::web);
}

bool MembershipPurchaseController::canCheckPurchase() const
{
    return m_platform == MembershipPlatform::ios && canOpenCheckout() && !m_refreshing;
}

bool MembershipPurchaseController::purchaseSwitchOn() const
{
    return m_purchaseEnabled && m_purchaseEnabled();
}

bool MembershipPurchaseController::canQuote() const
{
    if (!purchaseSwitchOn() || !m_signedIn || !m_coordinator->recoveryReady())
        return false;
    if (!current() || !m_purchaseMembershipVerified || !m_purchaseMembership || !m_purchaseMembership->purchaseEligible)
        return false;
    if ((m_platform == MembershipPlatform::ios && m_purchaseMembership->activeNow)
        || !m_purchaseMembership->futureIntervals.isEmpty() || !m_catalogCurrent)
        return false;
    if (!m_catalog || !m_catalog->salesEnabled)
        return false;
    const std::optional<MembershipPlan> plan = selectedPlan();
    if (!plan || !plan->sellable || !plan->price)
        return false;
    return !m_catalog->legalVersions.isEmpty() && hasReadablePurchaseTerms() && canSelectChannel(m_selectedChannel)
        && !m_coordinator->hasUnresolved();
}

bool MembershipPurchaseController::quoteMatchesCatalog() const
{
    if (!m_quote || !m_catalog)
        return false;
    const std::optional<MembershipPlan> plan = selectedPlan();
    const std::optional<MembershipMoney> planPrice = plan ? plan->price : std::nullopt;
    return m_quote->productId == m_selectedCycle && m_quote->channel == m_selectedChannel
        && m_quote->catalogRevision == m_catalog->catalogRevision && m_quote->price == planPrice
        && sameMembershipTextMap(m_quote->legalVersions, m_catalog->legalVersions);
}

bool MembershipPurchaseController::canPurchase() const
{
    if (!purchaseSwitchOn() || !canQuote() || busy() || m_refreshing || !m_agreementsAccepted)
        return false;
    if (!m_quote || !m_quote->allowed || !(m_quote->expiresAt > m_clock->now()))
        return false;
    if (!pricedPositively(m_quote->price) || !quoteMatchesCatalog())
        return false;
    const bool ios = m_platform == MembershipPlatform::ios;
    if (ios) {
        const TrialEligibility eligibility = m_quote->trialEligibility;
        if (eligibility == TrialEligibility::unknown)
            return false;
        const bool consistent = (m_quote->mode == PurchaseMode::trial && eligibility == TrialEligibility::eligible)
            || (m_quote->mode == PurchaseMode::paid && eligibility == TrialEligibility::ineligible);
        if (!consistent)
            return false;
    }
    if (m_quote->mode == PurchaseMode::paid)
        return true;
    return ios && m_catalog->trialEnabled;
}

std::optional<QString> MembershipPurchaseController::purchaseEntryUnavailableReason() const
{
    if (!current() || !m_signedIn)
        return availabilityText("请登录当前购买归属账号后重试");
    if (m_platform != MembershipPlatform::ios)
        return availabilityText("当前平台仅展示会员信息，会员购买仅支持 iOS 客户端");
    if (!purchaseSwitchOn())
        return availabilityText("新购能力尚未就绪，请刷新或核对服务端销售配置");
    if (m_refreshing)
        return availabilityText("正在刷新商品与会员状态");
    if (busy())
        return availabilityText("正在处理购买，请稍候");
    if (m_coordinator->hasUnresolved())
        return availabilityText("有一笔购买尚未完成，请先核对原购买进度");
    if (!m_catalog || !m_catalogCurrent)
        return availabilityText("商品信息读取失败，请刷新重试");
    if (!m_catalog->salesEnabled)
        return availabilityText("服务端暂未开放新购，请稍后重试");
    const std::optional<MembershipPlan> plan = selectedPlan();
    if (!plan)
        return availabilityText("所选周期商品未提供，请刷新或选择其他周期");
    if (!plan->sellable)
        return availabilityText("所选周期暂不可购买，请选择其他周期");
    if (!plan->price)
        return availabilityText("所选商品价格不可用，请刷新重试");
    if (m_purchaseMembershipVerified) {
        if (m_purchaseMembership && m_purchaseMembership->activeNow)
            return availabilityText("当前会员仍有效，请前往订阅管理查看");
        if (m_purchaseMembership && !m_purchaseMembership->futureIntervals.isEmpty())
            return availabilityText("已有待生效会员时段，请先查看会员时段");
        if (!m_purchaseMembership || !m_purchaseMembership->purchaseEligible)
            return availabilityText("当前账号暂不符合新购条件，请核对已有订阅或原购买进度");
        if (m_catalog->legalVersions.isEmpty())
            return availabilityText("购买条款暂不可用，请稍后重试");
        if (!hasReadablePurchaseTerms())
            return purchaseTermsUnavailableReason();
        if (!canSelectChannel(m_selectedChannel))
            return availabilityText("当前支付渠道不可用，请稍后重试");
        if (m_coordinator->recoveryReady())
            return std::nullopt;
        return availabilityText("原购买记录尚未核对完成，请刷新重试");
    }
    if (m_purchaseMembershipError)
        return membershipPurchaseErrorText(m_purchaseMembershipError, "购买资格暂时无法核实，请重试");
    return availabilityText("购买资格尚未核实，请重新核对");
}

std::optional<QString> MembershipPurchaseController::purchaseTermsUnavailableReason() const
{
    if (m_catalog && m_catalogCurrent && !hasReadablePurchaseTerms())
        return availabilityText("会员协议与续订说明暂不可用，暂不能购买");
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseController::purchaseUnavailableReason() const
{
    if (std::optional<QString> entry = purchaseEntryUnavailableReason())
        return entry;
    if (!m_quote)
        return availabilityText("购买报价尚未确认，请刷新重试");
    if (!m_quote->allowed)
        return availabilityText("服务端未批准本次报价，请刷新或核对原购买");
    if (!(m_quote->expiresAt > m_clock->now()))
        return availabilityText("购买报价已过期，请刷新后重新确认");
    if (!m_agreementsAccepted)
        return availabilityText("请先阅读并勾选会员购买条款");
    if (canPurchase())
        return std::nullopt;
    return availabilityText("购买信息或资格已变化，请刷新后重新确认");
}

std::optional<MembershipOrderState> MembershipPurchaseController::purchaseState() const
{
    if (!current() || !m_signedIn)
        return std::nullopt;
    if (hasConfirmedPurchaseDelivery())
        return MembershipOrderState::succeeded;
    const PurchaseCoordinatorState &s = original();
    const bool unresolved = m_coordinator->hasUnresolved();
    const std::optional<MembershipOrderState> orderState
        = s.order ? std::optional(s.order->purchaseState()) : std::nullopt;
    if (!unresolved && s.order && m_repurchaseOrderId == s.order->orderId && orderState == MembershipOrderState::closedUnpaid)
        return std::nullopt;
    if (orderState == MembershipOrderState::succeeded || orderState == MembershipOrderState::entitlementProcessing)
        return orderState;
    if (hasKnownCancellation())
        return MembershipOrderState::paymentUncertain;
    if (hasPendingApplePurchase())
        return MembershipOrderState::paymentProcessing;
    if (s.orderFresh && orderState == MembershipOrderState::awaitingPayment && hasLaunchAuthorization())
        return MembershipOrderState::awaitingPayment;
    if (unresolved) {
        const QString &stage = s.record->stage;
        if (stage == QLatin1String("intent_creating") || stage == QLatin1String("launch_preparing")
            || stage == QLatin1String("launch_requested"))
            return MembershipOrderState::paymentUncertain;
    }
    return orderState;
}

std::optional<std::chrono::milliseconds> MembershipPurchaseController::originalPaymentRemaining() const
{
    return m_coordinator->originalPaymentRemaining();
}

bool MembershipPurchaseController::originalPaymentWindowExpired() const
{
    const std::optional<MembershipPurchaseOrder> &order = original().order;
    return (order && order->windowExpired) || originalPaymentRemaining() == 0ms;
}

std::optional<QString> MembershipPurchaseController::readErrorMessage() const
{
    if (const std::exception_ptr membershipError = membershipReadError())
        return membershipPurchaseErrorText(membershipError, "会员状态暂时无法同步，请重试");
    if (m_catalogError)
        return membershipPurchaseErrorText(m_catalogError, "商品信息暂时无法读取，请重试");
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseController::message() const
{
    if (m_actionMessage)
        return m_actionMessage;
    if (m_purchaseMessage)
        return m_purchaseMessage;
    if (std::optional<QString> readError = readErrorMessage())
        return readError;
    if (m_coordinator->hasUnresolved() || original().order)
        return original().message;
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseController::membershipCenterMessage() const
{
    if (!hasPendingRestore())
        return message();
    return readErrorMessage();
}

std::optional<QString> MembershipPurchaseController::purchaseReadErrorMessage() const
{
    if (m_catalogError)
        return membershipPurchaseErrorText(m_catalogError, "商品信息暂时无法读取，请重试");
    if (m_purchaseMembershipError)
        return membershipPurchaseErrorText(m_purchaseMembershipError, "购买资格暂时无法核实，请重试");
    return std::nullopt;
}

bool MembershipPurchaseController::needsSubscriptionAuthority() const
{
    if (m_platform != MembershipPlatform::ios || busy() || !purchaseMembershipVerified() || !m_purchaseMembership)
        return false;
    const MembershipStatus &eligibility = *m_purchaseMembership;
    if (eligibility.purchaseEligible || eligibility.activeNow || !eligibility.futureIntervals.isEmpty())
        return false;
    if (!purchaseSwitchOn() || !m_catalogCurrent || !m_catalog || !m_catalog->salesEnabled)
        return false;
    const std::optional<MembershipPurchaseOrder> &order = original().order;
    QString code = m_selectedCycle;
    if (m_coordinator->hasUnresolved())
        code = order ? order->productId : QString();
    const bool planOffered = std::any_of(m_catalog->plans.begin(), m_catalog->plans.end(),
        [&code](const MembershipPlan &plan) { return plan.code == code && plan.sellable && plan.price; });
    return planOffered && hasReadablePurchaseTerms()
        && purchaseChannelCapability<SubscriptionStatusSynchronizationAdapter>(m_coordinator->adapter()) != nullptr;
}

bool MembershipPurchaseController::shouldSyncSubscription() const
{
    return !m_coordinator->hasUnresolved() && needsSubscriptionAuthority();
}
