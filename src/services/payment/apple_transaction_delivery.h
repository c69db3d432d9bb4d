#pragma once

#include "api/membership/apple_purchase_repository.h"
#include "services/payment/apple_storekit_transport.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Finishes store transactions for one or more deliveries: at most four at a time and never two of one
// transaction id; up to 128 more wait in the order they came (a newer job for a waiting id takes its place).
// Jobs of a delivery that is no longer current are dropped before they run.
class AppleTransactionFinishScheduler final {
public:
    static constexpr int kMaxRunning = 4;
    static constexpr int kMaxQueued = 128;

    AppleTransactionFinishScheduler();
    ~AppleTransactionFinishScheduler();
    AppleTransactionFinishScheduler(const AppleTransactionFinishScheduler &) = delete;
    AppleTransactionFinishScheduler &operator=(const AppleTransactionFinishScheduler &) = delete;

    [[nodiscard]] int runningCount() const;
    [[nodiscard]] int queuedCount() const;

    struct State;
    [[nodiscard]] const std::shared_ptr<State> &state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

// The road of every store transaction to the server for one App Store channel: each version is sent through
// `verify`, repeated and newer versions of one transaction are merged into the delivery running for it, a
// durable acknowledgement is remembered while that delivery runs, and a durable one that allows finishing is
// handed to the finish scheduler. The delivery is current while it is not stopped and `current` answers true;
// otherwise it does nothing. Destroying it stops it.
class AppleTransactionDelivery final {
public:
    using Verify = std::function<QCoro::Task<AppleDeliveryAcknowledgement>(AppleSignedTransaction transaction)>;
    using Finish = std::function<QCoro::Task<void>(AppleSignedTransaction transaction)>;
    using OnDurable = std::function<void(const AppleSignedTransaction &transaction)>;

    AppleTransactionDelivery(std::function<bool()> current, Verify verify, Finish finish, OnDurable onDurable,
        std::shared_ptr<AppleTransactionFinishScheduler> scheduler);
    ~AppleTransactionDelivery();
    AppleTransactionDelivery(const AppleTransactionDelivery &) = delete;
    AppleTransactionDelivery &operator=(const AppleTransactionDelivery &) = delete;

    // Ends when every version of the transaction that came while its delivery ran has been sent; fails with
    // the last send's failure. Ends at once, doing nothing, when not current or when the transaction already
    // waits for or undergoes its finish.
    [[nodiscard]] QCoro::Task<void> deliver(AppleSignedTransaction transaction);
    // Current, and the server acknowledged this very version durably during the running delivery, or its
    // finish is waiting or running.
    [[nodiscard]] bool hasDurableAcknowledgement(const AppleSignedTransaction &transaction) const;
    [[nodiscard]] bool current() const;
    void stop();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
