#pragma once

#include "api/membership/membership_purchase_order.h"
#include "providers/async_value.h"
#include "providers/state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class MembershipPurchaseRepository;

// One order of the signed-in user, read from the server on request: loading, failed or holding the order. The
// order stays through a read that is under way and through a transient failure (connection, time-out, server, a
// status of 500 and above), so a screen keeps the last known facts; any other failure (a denial, an order of
// another account, an answer that cannot be read) forgets it. Signed out, every read fails with
// "请登录后查看购买记录" and nothing is asked. Starts loading with nothing known and reads when first asked.
class OrderDetailRead final : public StateHolder<AsyncValue<MembershipPurchaseOrder>> {
    Q_OBJECT

public:
    static inline const QString kSignedOutText = QStringLiteral("请登录后查看购买记录");

    OrderDetailRead(QString orderId, std::shared_ptr<MembershipPurchaseRepository> repository, bool signedIn);

    [[nodiscard]] const QString &orderId() const { return m_orderId; }
    // No read ended yet, or one runs.
    [[nodiscard]] bool loading() const { return state().isLoading(); }
    [[nodiscard]] bool failed() const { return state().hasError(); }
    [[nodiscard]] std::exception_ptr error() const { return state().error(); }
    // The last read ended with the order.
    [[nodiscard]] bool holdsValue() const { return !loading() && !failed() && state().hasValue(); }
    // The order as last known under the rule above.
    [[nodiscard]] const std::optional<MembershipPurchaseOrder> &lastKnown() const { return state().maybeValue(); }

    // A new read; it never fails (a failure shows through the state). An older read's late answer is dropped.
    [[nodiscard]] QCoro::Task<void> reload();

    // Connection, time-out and server failures and statuses of 500 and above keep what was known.
    [[nodiscard]] static bool transientFailure(const std::exception_ptr &error);

private:
    QString m_orderId;
    std::shared_ptr<MembershipPurchaseRepository> m_repository;
    bool m_signedIn;
    quint64 m_generation = 0;
};
