#pragma once

#include "api/membership/membership_purchase_order.h"
#include "providers/provider_subscription.h"
#include "providers/state_holder.h"
#include "viewmodels/membership/membership_order_read.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class MembershipPurchaseController;

// What the one primary button of an order screen does.
enum class MembershipOrderAction {
    refresh, // reads the order again
    reconcile, // asks the server to re-check the order, then reads it again
    openCenter,
    openOriginalConfirmation, // continues paying the order that still awaits payment
    recheckConditions, // the controller's refresh, then the order's
    openRepurchase, // buys again after a closed order
};

struct MembershipOrderPrimary final {
    QString label;
    MembershipOrderAction action = MembershipOrderAction::refresh;
    bool enabled = true;
};

// What "订单详情" shows of its order, published after every change of the read, the controller or its purchase
// engine.
struct MembershipOrderDetailView final {
    // The last known order: the read's, or the controller's copy of an order it owns.
    std::optional<MembershipPurchaseOrder> order;
    bool owned = false; // the controller's journal holds no other original
    bool coordinatorOrder = false; // the purchase engine holds this order
    bool factsFresh = false;
    std::optional<MembershipOrderState> displayState;
    bool canViewConfirmation = false;
    bool canRepurchase = false;
    MembershipOrderPrimary primary;
    // The read feedback's message: the read's failure, else the controller's message.
    std::optional<QString> feedbackMessage;
    // The owned order's last read by the purchase engine did not come back fresh.
    bool originalUnsynced = false;
    QString stateMessage;
};

// The holder behind "订单详情" of one order: the order shown (the one-order read's, or the controller's newer copy
// when it owns the order), its freshness, the conclusion and its explanation, and the one primary action the
// order's state allows. The read is the session's orderDetailProvider member of the order (see
// MembershipOrderScreenHolders), shared with the order's progress screen.
class MembershipOrderDetailState final : public StateHolder<MembershipOrderDetailView> {
    Q_OBJECT

public:
    MembershipOrderDetailState(
        std::shared_ptr<OrderDetailRead> read, std::shared_ptr<MembershipPurchaseController> controller, bool signedIn);
    ~MembershipOrderDetailState() override;

    [[nodiscard]] const QString &orderId() const { return m_read->orderId(); }
    [[nodiscard]] const OrderDetailRead &read() const { return *m_read; }
    // Keeps the provider member of the read alive as long as this holder.
    void keepRead(ProviderSubscription subscription) { m_readKept = std::move(subscription); }
    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const { return m_controller; }

    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> reconcile();
    [[nodiscard]] QCoro::Task<void> recheckConditions();
    // Makes the order the coordinator's original when it may be continued; true when checkout may open for it.
    [[nodiscard]] QCoro::Task<bool> prepareOriginalConfirmation();

    // The observation of an owned order while the page is visible.
    [[nodiscard]] QVariant startObservation(std::function<bool()> visible);
    void stopObservation(const QVariant &token);

private:
    // Chooses the order shown, then publishes what the screen shows of it.
    void update();
    void choose();
    [[nodiscard]] const std::optional<MembershipPurchaseOrder> &order() const { return m_shown; }
    [[nodiscard]] bool owned() const;
    [[nodiscard]] bool coordinatorOrder() const;
    [[nodiscard]] bool factsFresh() const;
    [[nodiscard]] std::optional<MembershipOrderState> displayState() const;
    [[nodiscard]] bool canViewConfirmation() const;
    [[nodiscard]] bool canRepurchase() const;
    [[nodiscard]] MembershipOrderPrimary primary() const;
    [[nodiscard]] std::optional<QString> feedbackMessage() const;
    [[nodiscard]] bool originalUnsynced() const;
    [[nodiscard]] QString stateMessage() const;

    std::shared_ptr<OrderDetailRead> m_read;
    ProviderSubscription m_readKept;
    std::shared_ptr<MembershipPurchaseController> m_controller;
    bool m_signedIn;
    // The last known order: the read's, or the controller's copy of an order it owns.
    std::optional<MembershipPurchaseOrder> m_shown;
};

// Shared rules of the order screens over the controller and its coordinator.
namespace MembershipOrderRules {

// An unresolved restore is held in the purchase journal.
[[nodiscard]] bool pendingRestore(const MembershipPurchaseController &controller);
// The coordinator holds an unresolved purchase of this very order and no restore waits.
[[nodiscard]] bool unresolvedOfOrder(const MembershipPurchaseController &controller, const QString &orderId);
[[nodiscard]] bool readDenied(const std::exception_ptr &error);
// The order the coordinator holds, fresh, may be continued now.
[[nodiscard]] bool readyToContinue(const MembershipPurchaseController &controller, const QString &orderId);
// Re-reads the held unresolved purchase of the order, or adopts the order as the original; true when the checkout
// may then show the original's confirmation.
[[nodiscard]] QCoro::Task<bool> prepareOriginal(
    std::shared_ptr<MembershipPurchaseController> controller, MembershipPurchaseOrder order);

} // namespace MembershipOrderRules
