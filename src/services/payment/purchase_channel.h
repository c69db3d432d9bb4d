#pragma once

#include "api/membership/membership_purchase_operation.h"
#include "services/payment/purchase_journal.h"
#include "utils/client_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The order of one journal scope whose facts changed on the platform side.
struct PurchaseChannelObservation final {
    PurchaseJournalScope scope;
    QString orderId;
};

// One listener of a channel's observations; destroying it stops the listening (its callbacks never run after).
class PurchaseChannelListening {
public:
    virtual ~PurchaseChannelListening() = default;

protected:
    PurchaseChannelListening() = default;
};

// The one way the purchase coordinator talks to a payment platform. Implementations are immutable. The
// optional capabilities below are separate interfaces a channel may implement as well; find them with
// purchaseChannelCapability, where absence is a normal answer.
class PurchaseChannelAdapter {
public:
    using ObservationListener = std::function<void(const PurchaseChannelObservation &)>;
    using DoneListener = std::function<void()>;

    virtual ~PurchaseChannelAdapter() = default;

    // A broadcast stream: every listener gets the observations made while it listens, and `onDone` once (later,
    // from the event loop) when the stream has ended.
    [[nodiscard]] virtual std::unique_ptr<PurchaseChannelListening> observe(
        ObservationListener onObservation, DoneListener onDone) const = 0;
    [[nodiscard]] virtual bool supportsPurchase() const = 0;
    [[nodiscard]] virtual bool supportsRestore() const = 0;
    [[nodiscard]] virtual bool supportsManagement() const = 0;
    // Launches the payment the server authorised; ends when the platform step has finished.
    [[nodiscard]] virtual QCoro::Task<void> launch(PurchaseLaunchAuthorization authorization) const = 0;
    // Makes the platform enumerate the user's purchases for the restore registered under the operation id.
    [[nodiscard]] virtual QCoro::Task<void> restorePurchases(QString operationId) const = 0;
    [[nodiscard]] virtual QCoro::Task<void> manage() const = 0;

protected:
    PurchaseChannelAdapter() = default;
};

// Launches with a callback the channel asks before it commits the payment; refuses with the block code
// "apple_purchase_not_started" when it answers false. Used instead of launch.
class ConfirmationBoundPurchaseChannelAdapter {
public:
    virtual ~ConfirmationBoundPurchaseChannelAdapter() = default;
    [[nodiscard]] virtual QCoro::Task<void> launchWithConfirmation(
        PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent) const = 0;
};

// Re-checks a purchase that waits for approval; fails like a network call.
class PendingPurchaseStatusAdapter {
public:
    virtual ~PendingPurchaseStatusAdapter() = default;
    [[nodiscard]] virtual QCoro::Task<void> refreshPendingPurchase() const = 0;
};

// Tells the server an attempt of an intent never started; callers ignore its failures.
class PurchaseAttemptCancellationAdapter {
public:
    virtual ~PurchaseAttemptCancellationAdapter() = default;
    [[nodiscard]] virtual QCoro::Task<void> cancelUnstartedAttempt(QString attemptId, QString intentId) const = 0;
};

// The same for an order under the fixed payment window; outcome "user_cancelled" or "not_started".
class WindowedPurchaseAttemptCancellationAdapter {
public:
    virtual ~WindowedPurchaseAttemptCancellationAdapter() = default;
    [[nodiscard]] virtual QCoro::Task<void> recordWindowedAttemptOutcome(
        QString attemptId, QString intentId, QString outcome) const = 0;
};

// The server confirmed delivery of this attempt's transaction.
class ConfirmedPurchaseDeliveryAdapter {
public:
    virtual ~ConfirmedPurchaseDeliveryAdapter() = default;
    [[nodiscard]] virtual bool deliveryConfirmedFor(const QString &attemptId, const QString &intentId) const = 0;
};

// The link between this attempt's transaction and the intent is still unconfirmed.
class UnconfirmedPurchaseDeliveryAdapter {
public:
    virtual ~UnconfirmedPurchaseDeliveryAdapter() = default;
    [[nodiscard]] virtual bool associationUnconfirmedFor(const QString &attemptId, const QString &intentId) const = 0;
};

// The server rejected that link.
class UnmatchedPurchaseDeliveryAdapter {
public:
    virtual ~UnmatchedPurchaseDeliveryAdapter() = default;
    [[nodiscard]] virtual bool associationRejectedFor(const QString &attemptId, const QString &intentId) const = 0;
};

// Asks the server to synchronise the platform subscription (the membership purchase controller's step).
class SubscriptionStatusSynchronizationAdapter {
public:
    virtual ~SubscriptionStatusSynchronizationAdapter() = default;
    [[nodiscard]] virtual QCoro::Task<void> synchronizeSubscription() const = 0;
};

// The optional capability `Capability` of the channel, or nullptr when it does not offer it.
template<class Capability> [[nodiscard]] const Capability *purchaseChannelCapability(const PurchaseChannelAdapter &channel)
{
    return dynamic_cast<const Capability *>(&channel);
}

// The failures of the purchase engine and its channels: Payment ClientErrors whose code() says which.
enum class PaymentFailure : qint64 {
    unavailable = 1, // the channel cannot sell at all
    pending, // the platform holds the purchase for approval
    invalidRestoreReply, // a restore reply contradicts itself or the restore it answers
    invalidAssociationAcknowledgement, // a transaction link was answered with anything but that link, linked
    blocked = 100, // a platform purchase refused before payment: this plus the index of its block code
};

// The channel cannot sell at all: kind State, "Payment module is not implemented; sales are disabled".
[[nodiscard]] ClientError paymentUnavailableError();
// A platform purchase refused before payment, with one of the nine block codes: kind State, user-facing, its
// message the code's fixed Chinese text. A code it does not know is taken as "apple_storefront_unavailable".
[[nodiscard]] ClientError applePurchaseBlockedError(const QString &code);
// The fixed text of a block code (the storefront text for a code it does not know).
[[nodiscard]] QString applePurchaseBlockText(const QString &code);
// Whether the text is one of the nine block codes.
[[nodiscard]] bool isApplePurchaseBlockCode(const QString &code);
// The block code of a purchase refused before payment, none for any other error.
[[nodiscard]] std::optional<QString> applePurchaseBlockCode(const ClientError &error);
[[nodiscard]] std::optional<QString> applePurchaseBlockCode(const std::exception_ptr &error);
// The platform accepted the purchase request but holds it for approval: no transaction exists yet (kind State).
[[nodiscard]] ClientError applePurchasePendingError();
// A Payment failure with this code, of kind Format for the replies the client could not take.
[[nodiscard]] ClientError paymentFormatError(PaymentFailure failure, const QString &message);
// Whether the error is this Payment failure.
[[nodiscard]] bool isPaymentFailure(const ClientError &error, PaymentFailure failure);
[[nodiscard]] bool isPaymentFailure(const std::exception_ptr &error, PaymentFailure failure);
// The name the logs give a payment failure, the one they always had ("PaymentUnavailableException",
// "ApplePurchaseBlockedException", ...); none for any other error.
[[nodiscard]] std::optional<QString> paymentFailureLogName(const ClientError &error);

// This desktop build's channel: it offers nothing, and every platform step fails later with
// paymentUnavailableError(). Its observations end at once, with no event.
class DisabledPurchaseChannelAdapter final : public PurchaseChannelAdapter {
public:
    DisabledPurchaseChannelAdapter() = default;

    [[nodiscard]] std::unique_ptr<PurchaseChannelListening> observe(
        ObservationListener onObservation, DoneListener onDone) const override;
    [[nodiscard]] bool supportsPurchase() const override { return false; }
    [[nodiscard]] bool supportsRestore() const override { return false; }
    [[nodiscard]] bool supportsManagement() const override { return false; }
    [[nodiscard]] QCoro::Task<void> launch(PurchaseLaunchAuthorization authorization) const override;
    [[nodiscard]] QCoro::Task<void> restorePurchases(QString operationId) const override;
    [[nodiscard]] QCoro::Task<void> manage() const override;
};
