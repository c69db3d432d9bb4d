/*
 * Combines two sources for one order, the page's own read and the purchase coordinator's snapshot,
 * into a single view. A change in the read, the controller or the coordinator's store runs
 * update(), which first chooses the order to show and then derives freshness, permissions, texts
 * and the primary action from it. The user actions are coroutines that end by reading the order
 * again, so their outcome reaches the view through the same signals. The rules in the namespace
 * decide whether the coordinator's order may be continued.
 */
#include "viewmodels/membership/membership_order_detail_state.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_order_view_texts.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

namespace MembershipOrderRules {

bool pendingRestore(const MembershipPurchaseController &controller)
{
    return controller.availability().hasPendingRestore();
}

bool unresolvedOfOrder(const MembershipPurchaseController &controller, const QString &orderId)
{
    // The store only tells that some purchase is unresolved; the record ties it to an order. With
    // order A unresolved, asking about order B gives false.
    const std::optional<PurchaseJournalRecord> &record = controller.coordinator().state().record;
    return controller.coordinator().store().hasUnresolved() && record && record->orderId == orderId
        && !pendingRestore(controller);
}

bool readDenied(const std::exception_ptr &error)
{
    return isMembershipAccessDenial(error);
}

bool readyToContinue(const MembershipPurchaseController &controller, const QString &orderId)
{
    // The conditions are read from the coordinator's snapshot, not from the page's order, and a
    // snapshot that is not fresh fails even if it says canContinue.
    const PurchaseSnapshot &original = controller.coordinator().state();
    return original.order && original.order->orderId == orderId && original.orderFresh && original.order->canContinue
        && original.order->stage == QLatin1String("ready_to_launch")
        && !controller.availability().originalPaymentWindowExpired();
}

// Both parameters are taken by value because the coroutine can suspend, and a reference could then
// outlive what it refers to.
QCoro::Task<bool> prepareOriginal(
    std::shared_ptr<MembershipPurchaseController> controller, MembershipPurchaseOrder order)
{
    // Copied first, because order is moved away below while the id is still needed after the
    // await.
    const QString id = order.orderId;
    // An unresolved purchase of another order, or a waiting restore, ends here with false, so this
    // order is not adopted while the coordinator is occupied.
    if (controller->coordinator().store().hasUnresolved()) {
        if (!unresolvedOfOrder(*controller, id))
            co_return false;
        co_await controller->actions().refreshOrder(id);
    } else if (!co_await controller->actions().adoptOriginalOrder(std::move(order))) {
        co_return false;
    }
    // Judged from the state after the await: a finished refresh or adoption alone does not mean
    // that the order can be continued.
    co_return readyToContinue(*controller, id);
}

} // namespace MembershipOrderRules

MembershipOrderDetailState::MembershipOrderDetailState(
    std::shared_ptr<OrderDetailRead> read, std::shared_ptr<MembershipPurchaseController> controller, bool signedIn)
    : m_read(std::move(read))
    , m_controller(std::move(controller))
    , m_signedIn(signedIn)
{
    // The read may hold the order already (the order's other screen read it).
    update();
    connect(m_read.get(), &StateHolderBase::stateChanged, this, &MembershipOrderDetailState::update);
    if (m_controller) {
        // The store is followed as well as the controller, since unresolved purchases and known
        // cancellations are read from it.
        connect(m_controller.get(), &StateHolderBase::stateChanged, this, &MembershipOrderDetailState::update);
        connect(&m_controller->coordinator().store(), &StateHolderBase::stateChanged, this,
            &MembershipOrderDetailState::update);
    }
}

void MembershipOrderDetailState::update()
{
    // Must come first: the view below is built around m_shown and would otherwise describe the
    // previous choice.
    choose();
    // The values are matched by position, so two neighbouring flags could be swapped and still
    // compile.
    setState(MembershipOrderDetailView { m_shown, owned(), coordinatorOrder(), factsFresh(), displayState(),
        canViewConfirmation(), canRepurchase(), primary(), feedbackMessage(), originalUnsynced(), stateMessage() });
}

MembershipOrderDetailState::~MembershipOrderDetailState() = default;

bool MembershipOrderDetailState::owned() const
{
    return m_controller && m_controller->availability().ownsOrderDisplay(orderId());
}

bool MembershipOrderDetailState::coordinatorOrder() const
{
    if (!m_controller)
        return false;
    const std::optional<MembershipPurchaseOrder> &held = m_controller->coordinator().state().order;
    return held && held->orderId == orderId();
}

// Later steps override earlier ones: the page's finished read, then the coordinator's fresh copy,
// then the two reasons to forget the order. Starting from m_shown keeps the order on screen while
// a new read runs.
void MembershipOrderDetailState::choose()
{
    std::optional<MembershipPurchaseOrder> shown = m_shown;
    if (m_read->holdsValue())
        shown = m_read->lastKnown();
    const PurchaseSnapshot *original = m_controller && owned() ? &m_controller->coordinator().state() : nullptr;
    // A failed page read blocks the coordinator's copy, so a failure is not hidden by replacing
    // the order.
    if (original && coordinatorOrder() && original->orderFresh && !m_read->failed())
        shown = original->order;
    // A failure that is not transient forgets the order; a transient one keeps what was shown, also the
    // coordinator's order of a purchase in progress when the page's first read fails.
    if (m_read->failed() && !OrderDetailRead::transientFailure(m_read->error()))
        shown.reset();
    // Comes last so that a denial reported to the coordinator removes the order even when the
    // page's own read succeeded.
    if (original && original->orderReadId == orderId() && original->orderReadDenied)
        shown.reset();
    m_shown = std::move(shown);
}

bool MembershipOrderDetailState::factsFresh() const
{
    if (!m_read->holdsValue())
        return false;
    // If the coordinator holds this order, both copies must be fresh; a successful page read alone
    // is not enough.
    return !coordinatorOrder() || m_controller->coordinator().state().orderFresh;
}

std::optional<MembershipOrderState> MembershipOrderDetailState::displayState() const
{
    if (!order())
        return std::nullopt;
    if (!m_controller)
        return order()->purchaseState();
    return MembershipOrderTexts::displayState(*m_controller, *order());
}

// Offers the confirmation under conditions that match the two ways through prepareOriginal(): an
// unresolved purchase of this order, or an order that can be adopted. The payment window is
// checked here only for the order the coordinator holds.
bool MembershipOrderDetailState::canViewConfirmation() const
{
    if (!order() || !m_controller || !factsFresh() || !MembershipOrderTexts::plainPurchase(*order())
        || displayState() != MembershipOrderState::awaitingPayment)
        return false;
    if (coordinatorOrder() && m_controller->availability().originalPaymentWindowExpired())
        return false;
    if (MembershipOrderRules::unresolvedOfOrder(*m_controller, order()->orderId))
        return true;
    return m_controller->availability().canAdoptOriginalOrder(*order());
}

// A closed order that the coordinator does not hold cannot be bought again from here; primary()
// then offers to recheck the conditions.
bool MembershipOrderDetailState::canRepurchase() const
{
    return order() && m_controller && coordinatorOrder() && factsFresh()
        && MembershipOrderTexts::plainPurchase(*order()) && displayState() == MembershipOrderState::closedUnpaid
        && m_controller->availability().canStartNewPurchaseAfterClosed();
}

MembershipOrderPrimary MembershipOrderDetailState::primary() const
{
    MembershipOrderPrimary primary;
    // Affects only whether the button can be pressed; the label and action are still worked out
    // while the controller is busy.
    primary.enabled = !m_controller || (!m_controller->availability().busy() && !m_controller->context().refreshing);
    const auto choose = [&primary](const char16_t *label, MembershipOrderAction action) {
        primary.label = QString::fromUtf16(label);
        primary.action = action;
        return primary;
    };
    // Stale facts rule out every other action, and the later branches rely on an order being
    // present.
    if (!factsFresh() || !order())
        return choose(u"重新核对订单", MembershipOrderAction::refresh);
    if (!MembershipOrderTexts::plainPurchase(*order())) {
        if (order()->kind == OrderKind::freeTrial && order()->refund == RefundState::none)
            return choose(u"刷新试用开通进度", MembershipOrderAction::reconcile);
        return choose(u"刷新订单", MembershipOrderAction::reconcile);
    }
    switch (*displayState()) {
    case MembershipOrderState::succeeded:
        return choose(u"返回会员中心", MembershipOrderAction::openCenter);
    case MembershipOrderState::awaitingPayment:
        // Without a controller this is false, so an order awaiting payment gets the recheck
        // action.
        if (canViewConfirmation())
            return choose(u"查看购买确认", MembershipOrderAction::openOriginalConfirmation);
        return choose(u"重新核对购买条件", MembershipOrderAction::recheckConditions);
    case MembershipOrderState::closedUnpaid:
        if (canRepurchase())
            return choose(u"重新购买", MembershipOrderAction::openRepurchase);
        return choose(u"重新核对购买条件", MembershipOrderAction::recheckConditions);
    case MembershipOrderState::entitlementProcessing:
        return choose(u"核对开通结果", MembershipOrderAction::reconcile);
    default:
        break;
    }
    // Reached by the states not listed above. coordinatorOrder() is true only with a controller,
    // which the dereference relies on.
    if (coordinatorOrder() && m_controller->coordinator().store().hasKnownCancellation())
        return choose(u"同步取消结果", MembershipOrderAction::reconcile);
    return choose(u"核对支付结果", MembershipOrderAction::reconcile);
}

std::optional<QString> MembershipOrderDetailState::feedbackMessage() const
{
    // The text depends on whether choose() kept an order: a transient failure with an order on
    // screen gives the first, while a denied read or a first read with nothing to keep gives the
    // second.
    if (m_read->failed()) {
        return order() ? QStringLiteral("订单暂时无法同步，保留最后已知结果；请重试。")
                       : QStringLiteral("订单暂时无法读取，请重试或核对账号权限。");
    }
    return m_controller ? m_controller->availability().message() : std::nullopt;
}

bool MembershipOrderDetailState::originalUnsynced() const
{
    if (!owned())
        return false;
    const PurchaseSnapshot &original = m_controller->coordinator().state();
    // Comparing orderReadId leaves out a snapshot whose last read concerned a different order.
    return original.orderReadId == orderId() && !original.orderFresh;
}

QString MembershipOrderDetailState::stateMessage() const
{
    if (!order() || !m_controller)
        return {};
    return MembershipOrderTexts::stateMessage(*m_controller, *order(), *displayState());
}

QCoro::Task<void> MembershipOrderDetailState::refresh()
{
    // The screen can be destroyed during the await; the QPointer then becomes null, and the local
    // shared_ptr keeps the controller alive until the coroutine ends.
    QPointer<MembershipOrderDetailState> self(this);
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    co_await m_read->reload();
    // Ownership is asked after the reload because it can change meanwhile, and self must be tested
    // before any member is used.
    if (self && controller && owned())
        co_await controller->actions().refreshOrder(orderId());
}

QCoro::Task<void> MembershipOrderDetailState::reconcile()
{
    QPointer<MembershipOrderDetailState> self(this);
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (controller) {
        // The payment check takes no order id, so it is used only when the coordinator holds this
        // order; otherwise the order is named explicitly.
        if (coordinatorOrder() && controller->availability().canCheckPaymentResult())
            co_await controller->actions().checkPaymentResult();
        else
            co_await controller->actions().reconcileOrder(orderId());
    }
    // Runs without a controller too, in which case reconciling amounts to a new read.
    if (self)
        co_await refresh();
}

QCoro::Task<void> MembershipOrderDetailState::recheckConditions()
{
    QPointer<MembershipOrderDetailState> self(this);
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (controller)
        co_await controller->reads().refresh();
    if (self)
        co_await refresh();
}

QCoro::Task<bool> MembershipOrderDetailState::prepareOriginalConfirmation()
{
    const std::optional<MembershipPurchaseOrder> shown = order();
    // Repeats the button's busy test, as the state may have changed since the view was built.
    // Unlike the button, a missing controller is refused here.
    if (!shown || !m_controller || m_controller->availability().busy() || m_controller->context().refreshing)
        co_return false;
    co_return co_await MembershipOrderRules::prepareOriginal(m_controller, *shown);
}

QVariant MembershipOrderDetailState::startObservation(std::function<bool()> visible)
{
    // owned() is true only with a controller, so the call below needs no separate null check.
    if (!m_signedIn || !owned())
        return {};
    const QString id = orderId();
    const std::optional<quint64> token = m_controller->actions().startObserving(id, std::move(visible));
    // An invalid QVariant means that no observation began, and stopObservation() ignores it, so
    // the caller can hand back whatever it received.
    return token ? QVariant::fromValue(*token) : QVariant();
}

void MembershipOrderDetailState::stopObservation(const QVariant &token)
{
    if (m_controller && token.isValid())
        m_controller->actions().stopObserving(token.value<quint64>());
}
