/*
 * Turns the state of a membership purchase into one view for a progress screen and passes the
 * screen's actions on to the purchase controller. Each change of the controller, its store or the
 * order read runs update(), which rebuilds the whole view. What it shows comes from one of two
 * sources: an order the controller does not own is read through m_read, and anything else comes
 * from the coordinator's state. The actions are coroutines that hold the controller themselves and
 * check that this object still lives before using it again. A return to the member centre is
 * claimed once by takeReturnRequest() and confirmed by returnStillDue() before it is carried out.
 */
#include "viewmodels/membership/membership_purchase_progress_state.h"

#include "api/membership/membership_status.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_order_view_texts.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

// A read passed without an order id is dropped. Members are initialised in declaration order, so
// m_orderId must stay declared ahead of m_read, whose initialiser tests it.
MembershipPurchaseProgressState::MembershipPurchaseProgressState(std::optional<QString> orderId, bool returnToCenter,
    std::shared_ptr<OrderDetailRead> read, std::shared_ptr<MembershipPurchaseController> controller, bool signedIn)
    : m_orderId(std::move(orderId))
    , m_returnToCenter(returnToCenter)
    , m_controller(std::move(controller))
    , m_signedIn(signedIn)
    , m_read(m_orderId ? std::move(read) : nullptr)
{
    // Guarantees a read whenever there is an order id. foreign() can be true just with an id, so
    // the methods below use m_read after foreign() without a null test.
    if (m_orderId && !m_read)
        m_read = std::make_shared<OrderDetailRead>(*m_orderId, nullptr, false);
    if (m_read)
        connect(m_read.get(), &StateHolderBase::stateChanged, this, &MembershipPurchaseProgressState::update);
    connect(m_controller.get(), &StateHolderBase::stateChanged, this, &MembershipPurchaseProgressState::update);
    connect(&m_controller->coordinator().store(), &StateHolderBase::stateChanged, this,
        &MembershipPurchaseProgressState::update);
    update();
}

MembershipPurchaseProgressState::~MembershipPurchaseProgressState() = default;

void MembershipPurchaseProgressState::update()
{
    // m_confirmed is a latch: a later stale or failed read does not set it back. With an order id,
    // the verified order must be that very one. A true deliveredVerified() implies that order()
    // holds a value, so the dereference is sound.
    if (deliveredVerified() && (!m_orderId || order()->orderId == *m_orderId))
        m_confirmed = true;
    setState(shown());
}

// The values are matched to the view's fields by position, so a new or moved field must change in
// both places. update() sets m_confirmed before calling this.
MembershipPurchaseProgressView MembershipPurchaseProgressState::shown() const
{
    return MembershipPurchaseProgressView { order(), foreign(), fresh(), activeConfirmed(), deliveredVerified(),
        m_confirmed, applePendingRequest(), helpOrderId(), displayState(), plainPurchase(), canViewConfirmation(),
        canRepurchase(), headingWithoutOrder(), noticeTitle(), noticeBody(), primary(), loading(), feedbackMessage(),
        unsyncedBody(), retryLabel(), showsIntervals() };
}

bool MembershipPurchaseProgressState::foreign() const
{
    return m_orderId && !m_controller->availability().ownsOrderDisplay(*m_orderId);
}

// With an id, the held order is shown just if it is that order: asked for "A" while the
// coordinator holds "B", the result is empty rather than B. Without an id, whatever is held is
// shown.
std::optional<MembershipPurchaseOrder> MembershipPurchaseProgressState::order() const
{
    if (foreign())
        return m_read->lastKnown();
    const std::optional<MembershipPurchaseOrder> &held = m_controller->coordinator().state().order;
    if (!m_orderId || (held && held->orderId == *m_orderId))
        return held;
    return std::nullopt;
}

// Must pick its source the same way as order(). It says nothing about whether an order exists, so
// callers test the order as well.
bool MembershipPurchaseProgressState::fresh() const
{
    return foreign() ? m_read->holdsValue() : m_controller->coordinator().state().orderFresh;
}

// The result is borrowed and may be null. Use it within the same call and do not keep it across a
// suspension.
const MembershipStatus *MembershipPurchaseProgressState::currentMembership() const
{
    return m_controller->availability().membership().get();
}

// Both sides must agree: a fresh, delivered order whose source is active, and a verified
// membership that is active now. A delivered order alone is not enough, which is what separates
// this from deliveredVerified().
bool MembershipPurchaseProgressState::activeConfirmed() const
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    const MembershipStatus *membership = currentMembership();
    return shown && fresh() && shown->progress() == OrderProgress::delivered && shown->sourceActive == true
        && m_controller->availability().membershipVerified() && membership && membership->activeNow;
}

bool MembershipPurchaseProgressState::deliveredVerified() const
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    return shown && fresh() && shown->verification == VerificationState::verified
        && shown->delivery == DeliveryState::delivered && shown->refund == RefundState::none;
}

std::optional<QString> MembershipPurchaseProgressState::journalStage() const
{
    const std::optional<PurchaseJournalRecord> &record = m_controller->coordinator().state().record;
    return record ? std::optional<QString>(record->stage) : std::nullopt;
}

// With an order id, the journal record must name the same order; a pending request for another
// order does not count.
bool MembershipPurchaseProgressState::applePendingRequest() const
{
    if (foreign() || m_controller->context().platform != MembershipPlatform::ios
        || !m_controller->coordinator().store().hasApplePendingRequest())
        return false;
    const std::optional<PurchaseJournalRecord> &record = m_controller->coordinator().state().record;
    return !m_orderId || (record && record->orderId == m_orderId);
}

std::optional<QString> MembershipPurchaseProgressState::helpOrderId() const
{
    if (const std::optional<MembershipPurchaseOrder> shown = order())
        return shown->orderId;
    if (applePendingRequest())
        return m_controller->coordinator().state().record->orderId;
    return std::nullopt;
}

// With neither an order nor a purchase state to go by, the payment counts as uncertain, which
// leads to checking and not to buying again.
MembershipOrderState MembershipPurchaseProgressState::displayState() const
{
    if (const std::optional<MembershipPurchaseOrder> shown = order())
        return MembershipOrderTexts::displayState(*m_controller, *shown);
    return m_controller->availability().purchaseState().value_or(MembershipOrderState::paymentUncertain);
}

// A missing order counts as plain. A false result therefore implies that an order exists, and
// primary() relies on this.
bool MembershipPurchaseProgressState::plainPurchase() const
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    return !shown || MembershipOrderTexts::plainPurchase(*shown);
}

// Just a fresh, plain order awaiting payment qualifies. For an own order an expired payment window
// rules it out and an unresolved operation on it suffices; in the remaining cases the availability
// decides whether the order can be adopted.
bool MembershipPurchaseProgressState::canViewConfirmation() const
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    if (!shown || !fresh() || !plainPurchase() || displayState() != MembershipOrderState::awaitingPayment)
        return false;
    if (!foreign() && m_controller->availability().originalPaymentWindowExpired())
        return false;
    if (!foreign() && MembershipOrderRules::unresolvedOfOrder(*m_controller, shown->orderId))
        return true;
    return m_controller->availability().canAdoptOriginalOrder(*shown);
}

bool MembershipPurchaseProgressState::canRepurchase() const
{
    return !foreign() && fresh() && plainPurchase() && displayState() == MembershipOrderState::closedUnpaid
        && m_controller->availability().canStartNewPurchaseAfterClosed();
}

// The pending restore comes first, since its journal stage would otherwise pick a purchase
// heading. Stages past launch_preparing have no heading here.
std::optional<QString> MembershipPurchaseProgressState::headingWithoutOrder() const
{
    if (MembershipOrderRules::pendingRestore(*m_controller))
        return QStringLiteral("恢复结果待核对");
    const std::optional<QString> stage = journalStage();
    if (!stage || *stage == QLatin1String("intent_creating"))
        return QStringLiteral("订单结果待核对");
    if (*stage == QLatin1String("launch_preparing"))
        return QStringLiteral("支付准备待核对");
    return std::nullopt;
}

QString MembershipPurchaseProgressState::noticeTitle() const
{
    // Verified delivery is checked before the display state, so the warning against paying twice
    // does not appear over a credited purchase.
    if (deliveredVerified())
        return activeConfirmed() ? QStringLiteral("可开始使用会员权益") : QStringLiteral("本次权益已入账");
    switch (displayState()) {
    case MembershipOrderState::awaitingPayment:
        return QStringLiteral("继续原订单");
    case MembershipOrderState::closedUnpaid:
        return QStringLiteral("原订单已关闭");
    default:
        return QStringLiteral("请勿重复付款");
    }
}

QString MembershipPurchaseProgressState::noticeBody() const
{
    if (const std::optional<MembershipPurchaseOrder> shown = order())
        return MembershipOrderTexts::stateMessage(*m_controller, *shown, displayState());
    return QStringLiteral("暂时无法确认本次订单处理结果，请先核对原操作，不要重新发起购买。");
}

// A chain in which the first match wins, so the order of the tests is the priority. Being busy or
// refreshing just disables the button; its label and action are still chosen.
MembershipOrderPrimary MembershipPurchaseProgressState::primary() const
{
    MembershipOrderPrimary primary;
    primary.enabled = !m_controller->availability().busy() && !m_controller->context().refreshing;
    const auto choose = [&primary](const char16_t *label, MembershipOrderAction action) {
        primary.label = QString::fromUtf16(label);
        primary.action = action;
        return primary;
    };
    const std::optional<MembershipPurchaseOrder> shown = order();
    const MembershipOrderState state = displayState();
    // An order that is not plain is bound to exist, so shown is dereferenced below without a test.
    if (!plainPurchase()) {
        if (deliveredVerified())
            return choose(u"返回会员中心", MembershipOrderAction::openCenter);
        if (shown->kind == OrderKind::freeTrial && shown->refund == RefundState::none)
            return choose(u"刷新试用开通进度", MembershipOrderAction::reconcile);
        return choose(u"刷新订单", MembershipOrderAction::reconcile);
    }
    // A succeeded state without fresh, verified delivery falls through to the checks below and
    // ends in a reconcile or refresh action.
    if (state == MembershipOrderState::succeeded && deliveredVerified())
        return choose(u"返回会员中心", MembershipOrderAction::openCenter);
    if (canViewConfirmation())
        return choose(u"查看购买确认", MembershipOrderAction::openOriginalConfirmation);
    // canRepurchase() demands closedUnpaid, so an order awaiting payment that got this far is
    // offered a re-check of the conditions and not a new purchase.
    if (state == MembershipOrderState::closedUnpaid || state == MembershipOrderState::awaitingPayment) {
        if (canRepurchase())
            return choose(u"重新购买", MembershipOrderAction::openRepurchase);
        return choose(u"重新核对购买条件", MembershipOrderAction::refresh);
    }
    if (!foreign() && m_controller->coordinator().store().hasKnownCancellation())
        return choose(u"同步取消结果", MembershipOrderAction::reconcile);
    if (state == MembershipOrderState::entitlementProcessing)
        return choose(u"核对开通结果", MembershipOrderAction::reconcile);
    if (MembershipOrderRules::pendingRestore(*m_controller))
        return choose(u"核对原恢复结果", MembershipOrderAction::reconcile);
    // These stages are grouped as in headingWithoutOrder(); keep the two in step so that heading
    // and button speak of the same step.
    const std::optional<QString> stage = journalStage();
    if (!stage || *stage == QLatin1String("intent_creating"))
        return choose(u"核对订单结果", MembershipOrderAction::reconcile);
    if (*stage == QLatin1String("launch_preparing"))
        return choose(u"核对支付准备", MembershipOrderAction::reconcile);
    return choose(u"核对支付结果", MembershipOrderAction::reconcile);
}

bool MembershipPurchaseProgressState::loading() const
{
    return m_controller->context().refreshing || m_controller->availability().busy()
        || (foreign() && m_read->loading());
}

std::optional<QString> MembershipPurchaseProgressState::feedbackMessage() const
{
    // For an order read through m_read, its failure goes ahead of the controller's message. The
    // text depends on whether a last known order is still on display.
    if (foreign() && m_read->failed()) {
        return order() ? QStringLiteral("订单暂时无法同步，保留最后已知结果；请重试。")
                       : QStringLiteral("订单暂时无法读取，请重试或核对账号权限。");
    }
    return m_controller->availability().message();
}

std::optional<QString> MembershipPurchaseProgressState::unsyncedBody() const
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    // The note belongs to a stale order. One that had already succeeded gets its own wording, so
    // that a failed read is not taken for a failed payment.
    if (!shown || fresh())
        return std::nullopt;
    if (shown->purchaseState() == MembershipOrderState::succeeded)
        return QStringLiteral("以上为最后已知原单事实，最新状态尚待同步。已确认入账的购买不会因读取失败变为支付失败。");
    return QStringLiteral("以上为最后已知原单事实，当前状态尚待核验，不代表已经开通。");
}

std::optional<QString> MembershipPurchaseProgressState::retryLabel() const
{
    // No retry is offered for an order the controller does not own, during a pending restore or
    // after a known cancellation, even if the original could be retried.
    if (foreign() || MembershipOrderRules::pendingRestore(*m_controller)
        || !m_controller->availability().canRetryOriginal()
        || m_controller->coordinator().store().hasKnownCancellation())
        return std::nullopt;
    // An absent stage compares unequal to the text, so it gets the order confirmation label.
    return journalStage() == QStringLiteral("launch_preparing") ? QStringLiteral("重试支付准备")
                                                                : QStringLiteral("重试订单确认");
}

bool MembershipPurchaseProgressState::showsIntervals() const
{
    const MembershipStatus *membership = currentMembership();
    const std::optional<MembershipPurchaseOrder> shown = order();
    return (membership && !membership->futureIntervals.isEmpty())
        || (shown && shown->sourceState == QLatin1String("future"));
}

QCoro::Task<void> MembershipPurchaseProgressState::refresh()
{
    // This object may be deleted during a wait, so it is tracked weakly, while the controller is
    // held strongly to let its running task finish. Members, m_read included, may be touched again
    // just after self has been tested.
    QPointer<MembershipPurchaseProgressState> self(this);
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (foreign()) {
        co_await controller->reads().refreshForDisplay();
        if (self)
            co_await m_read->reload();
        co_return;
    }
    // The shared refresh runs first, then the original or the given order is read. The id is taken
    // from the member after the test of self.
    co_await controller->reads().refresh();
    if (!self)
        co_return;
    if (!m_orderId)
        co_await controller->original().queryOriginal();
    else
        co_await controller->actions().refreshOrder(*m_orderId);
}

QCoro::Task<void> MembershipPurchaseProgressState::reconcile()
{
    QPointer<MembershipPurchaseProgressState> self(this);
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    // Order and ownership are fixed before the first wait, so the branches below judge one
    // consistent state.
    const std::optional<MembershipPurchaseOrder> shown = order();
    const bool isForeign = foreign();
    if (!isForeign && controller->availability().canCheckPaymentResult()) {
        co_await controller->actions().checkPaymentResult();
        co_return;
    }
    // Without a last known order there is nothing to reconcile: a foreign one is read again, an
    // own one is queried through the original.
    if (isForeign && !shown) {
        co_await refresh();
        co_return;
    }
    if (!shown) {
        co_await controller->original().queryOriginal();
        co_return;
    }
    co_await controller->actions().reconcileOrder(shown->orderId);
    // An own order reaches the view through the controller's state. A foreign one comes from
    // m_read, so it has to be reloaded to show the outcome.
    if (isForeign && self)
        co_await refresh();
}

QCoro::Task<void> MembershipPurchaseProgressState::retryOriginal()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    co_await controller->actions().retryOriginal();
}

QCoro::Task<bool> MembershipPurchaseProgressState::prepareOriginalConfirmation()
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    if (!shown || m_controller->availability().busy() || m_controller->context().refreshing)
        co_return false;
    co_return co_await MembershipOrderRules::prepareOriginal(m_controller, *shown);
}

// Hands out the return at most once: m_returnScheduled is not reset here. The order id is kept for
// returnStillDue(), and activeConfirmed() guarantees that an order is there to take it from.
bool MembershipPurchaseProgressState::takeReturnRequest()
{
    if (!activeConfirmed() || foreign() || !m_returnToCenter || m_controller->context().refreshing
        || m_controller->availability().busy() || m_returnScheduled)
        return false;
    m_returnScheduled = true;
    m_returnOrderId = order()->orderId;
    return true;
}

// Asked again when the return is about to happen, as things may have changed since it was claimed.
// If the coordinator now holds another order, or work is in progress, the return is off.
bool MembershipPurchaseProgressState::returnStillDue() const
{
    const std::optional<MembershipPurchaseOrder> &held = m_controller->coordinator().state().order;
    return held && held->orderId == m_returnOrderId && m_controller->availability().hasConfirmedActivePurchase()
        && !m_controller->context().refreshing && !m_controller->availability().busy();
}

QVariant MembershipPurchaseProgressState::startObservation(std::function<bool()> visible)
{
    // The token is a list whose order matters: the membership observation first, then the order's
    // if one was started. With tokens 7 and 12 it is [7, 12], and without an order observation
    // just [7].
    QVariantList tokens { QVariant::fromValue(m_controller->observation().startMembershipObservation(visible)) };
    if (m_orderId && !foreign() && m_signedIn) {
        if (const std::optional<quint64> order = m_controller->actions().startObserving(*m_orderId, visible))
            tokens.append(QVariant::fromValue(*order));
    }
    return tokens;
}

void MembershipPurchaseProgressState::stopObservation(const QVariant &token)
{
    // An unset token turns into an empty list, so stopping without a start does nothing. The
    // positions must match those written by startObservation(), as each number goes to a different
    // observer.
    const QVariantList tokens = token.toList();
    if (tokens.isEmpty())
        return;
    m_controller->observation().stopMembershipObservation(tokens.first().value<quint64>());
    if (tokens.size() > 1)
        m_controller->actions().stopObserving(tokens.at(1).value<quint64>());
}
