#pragma once

// What the App Store channel's two halves share: its state and the steps the launch takes from the intake.
// Only apple_purchase_channel_adapter*.cpp include it.

#include "async/completer.h"
#include "services/payment/apple_purchase_channel_adapter.h"
#include "services/payment/apple_storekit_transport.h"
#include "services/payment/apple_transaction_delivery.h"
#include "services/payment/purchase_transaction_journal.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

#include <optional>

// (transaction id, signed text), (transaction id, product id) or (intent id, attempt id).
using AppleTextPair = QPair<QString, QString>;

struct ApplePurchaseChannelAdapter::State {
    explicit State(Collaborators collaborators)
        : with(std::move(collaborators))
    {
    }

    Collaborators with;
    std::unique_ptr<AppleTransactionDelivery> delivery;
    bool stopped = false;

    QHash<quint64, ObservationListener> listeners;
    quint64 nextListener = 0;
    TransactionCallback transactionCallback;
    StorefrontCallback storefrontCallback;

    bool observing = false;
    std::optional<Completer<void>> observationStart;
    std::optional<Completer<void>> recovery;
    bool recoverAgain = false;

    QList<AppleSignedTransaction> queue; // at most one per transaction id, in the order the ids came
    bool queueOverflow = false;
    bool draining = false;
    std::optional<AppleSignedTransaction> currentEvent;
    bool durableReadRequested = false;
    QHash<AppleTextPair, AppleSignedTransaction> durableReads;
    std::optional<QSet<AppleTextPair>> recoveryReads;
    std::optional<Completer<void>> directRefresh;
    bool refreshAgain = false;

    QHash<QString, QString> launchIntents; // transaction id to intent id
    QList<PurchaseTransactionLink> linkCache; // at most one per transaction id
    QSet<AppleTextPair> durableVerified;
    QSet<AppleTextPair> confirmed;
    QSet<AppleTextPair> rejected;
    QSet<AppleTextPair> unconfirmed;

    [[nodiscard]] bool current() const { return !stopped && (!with.current || with.current()); }
};

namespace AppleChannelSteps {

using State = ApplePurchaseChannelAdapter::State;

// The state error "Session changed".
[[nodiscard]] std::exception_ptr sessionChanged();
QCoro::Task<void> ensureObservation(std::shared_ptr<State> state);
QCoro::Task<void> recover(std::shared_ptr<State> state, bool transactionChanged);
QCoro::Task<void> launchGuarded(
    std::shared_ptr<State> state, PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent);
// Associates every journalled and cached link again.
QCoro::Task<void> recoverAssociations(std::shared_ptr<State> state);
void emitObservation(const std::shared_ptr<State> &state, const PurchaseChannelObservation &observation);

} // namespace AppleChannelSteps
