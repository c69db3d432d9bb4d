#pragma once

#include "api/membership/membership_purchase_order.h"
#include "providers/state_holder.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class MembershipPurchaseController;
class MembershipPurchaseRepository;

// One order of the signed-in user read from the server on request: loading, failed or holding the order, and the
// last known order, which a transient failure (connection, time-out, server, a status of 500 and above) keeps
// and any other failure forgets. Signed out, every read fails with "请登录后查看购买记录".
class MembershipOrderRead final : public StateHolder<quint64> {
    Q_OBJECT

public:
    MembershipOrderRead(QString orderId, std::shared_ptr<MembershipPurchaseRepository> repository, bool signedIn);

    [[nodiscard]] const QString &orderId() const { return m_orderId; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return static_cast<bool>(m_error); }
    [[nodiscard]] std::exception_ptr error() const { return m_error; }
    // Neither loading nor failed, and a read ended.
    [[nodiscard]] bool holdsValue() const { return !m_loading && !m_error && m_value.has_value(); }
    [[nodiscard]] const std::optional<MembershipPurchaseOrder> &lastKnown() const { return m_lastKnown; }
    void forget();
    void adopt(const MembershipPurchaseOrder &order) { m_lastKnown = order; }

    // A new read; a failure shows only through the read. An older read's late answer is dropped.
    [[nodiscard]] QCoro::Task<void> reload();

    // Connection, time-out and server failures and statuses of 500 and above keep what was known.
    [[nodiscard]] static bool transientFailure(const std::exception_ptr &error);

private:
    QString m_orderId;
    std::shared_ptr<MembershipPurchaseRepository> m_repository;
    bool m_signedIn;
    bool m_loading = true;
    std::exception_ptr m_error;
    std::optional<MembershipPurchaseOrder> m_value;
    std::optional<MembershipPurchaseOrder> m_lastKnown;
    quint64 m_generation = 0;
};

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

// The holder behind "订单详情" of one order: the order shown (the controller's newer copy when it owns the order),
// its freshness, the conclusion and its explanation, and the one primary action the order's state allows.
class MembershipOrderDetailHolder final : public StateHolder<quint64> {
    Q_OBJECT

public:
    MembershipOrderDetailHolder(QString orderId, std::shared_ptr<MembershipPurchaseRepository> repository,
        std::shared_ptr<MembershipPurchaseController> controller, bool signedIn);
    ~MembershipOrderDetailHolder() override;

    [[nodiscard]] const QString &orderId() const { return m_read->orderId(); }
    [[nodiscard]] const MembershipOrderRead &read() const { return *m_read; }
    [[nodiscard]] const std::shared_ptr<MembershipPurchaseController> &controller() const { return m_controller; }

    [[nodiscard]] const std::optional<MembershipPurchaseOrder> &order() const { return m_read->lastKnown(); }
    [[nodiscard]] bool owned() const;
    [[nodiscard]] bool coordinatorOrder() const;
    [[nodiscard]] bool factsFresh() const;
    [[nodiscard]] std::optional<MembershipOrderState> displayState() const;
    [[nodiscard]] bool canViewConfirmation() const;
    [[nodiscard]] bool canRepurchase() const;
    [[nodiscard]] MembershipOrderPrimary primary() const;
    // The read feedback's message: the read's failure, else the controller's message.
    [[nodiscard]] std::optional<QString> feedbackMessage() const;
    // The owned order's last read by the coordinator did not come back fresh.
    [[nodiscard]] bool originalUnsynced() const;
    [[nodiscard]] QString stateMessage() const;

    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> reconcile();
    [[nodiscard]] QCoro::Task<void> recheckConditions();
    // Makes the order the coordinator's original when it may be continued; true when checkout may open for it.
    [[nodiscard]] QCoro::Task<bool> prepareOriginalConfirmation();

    // The observation of an owned order while the page is visible.
    [[nodiscard]] QVariant startObservation(std::function<bool()> visible);
    void stopObservation(const QVariant &token);

private:
    void choose();
    void changed() { setState(state() + 1); }

    std::unique_ptr<MembershipOrderRead> m_read;
    std::shared_ptr<MembershipPurchaseController> m_controller;
    bool m_signedIn;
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
