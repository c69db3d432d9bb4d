#pragma once

#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_journal.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppleStoreKitTransport;
class AppleTransactionDelivery;
class AppleTransactionFinishScheduler;
class ApplePurchaseRepository;
class Clock;
class SecurePurchaseTransactionJournal;

// The purchase channel where the App Store is the platform. It listens to the store over the StoreKit channel,
// sends every store transaction to the server through its delivery, recovers unfinished transactions and the
// journalled transaction links, launches a purchase the server authorised and links its transaction to the
// purchase intent. It offers every optional capability of the channel contract. It is current while it is not
// stopped and `current` answers true (the session it was built for is still the current one); an adapter that
// is not current does nothing more, or fails as each operation says. This desktop build never builds one.
class ApplePurchaseChannelAdapter final : public PurchaseChannelAdapter,
                                          public ConfirmationBoundPurchaseChannelAdapter,
                                          public PendingPurchaseStatusAdapter,
                                          public PurchaseAttemptCancellationAdapter,
                                          public WindowedPurchaseAttemptCancellationAdapter,
                                          public ConfirmedPurchaseDeliveryAdapter,
                                          public UnconfirmedPurchaseDeliveryAdapter,
                                          public UnmatchedPurchaseDeliveryAdapter,
                                          public SubscriptionStatusSynchronizationAdapter {
public:
    // What the controller asks after a transaction; its failures are ignored.
    using TransactionCallback = std::function<QCoro::Task<void>()>;
    // Run when the store reports another storefront; its failures are not caught.
    using StorefrontCallback = std::function<void()>;

    struct Collaborators {
        std::shared_ptr<ApplePurchaseRepository> repository;
        PurchaseJournalScope scope;
        std::function<bool()> current;
        std::shared_ptr<AppleStoreKitTransport> transport;
        std::shared_ptr<SecurePurchaseTransactionJournal> links;
        // Must outlive the adapter.
        Clock *clock = nullptr;
        // A new UUID v4 for each transaction link; a random one when not given.
        std::function<QString()> newOperationId;
        // Shared with other adapters when given.
        std::shared_ptr<AppleTransactionFinishScheduler> finishScheduler;
    };

    explicit ApplePurchaseChannelAdapter(Collaborators collaborators);
    ~ApplePurchaseChannelAdapter() override;
    ApplePurchaseChannelAdapter(const ApplePurchaseChannelAdapter &) = delete;
    ApplePurchaseChannelAdapter &operator=(const ApplePurchaseChannelAdapter &) = delete;

    void setTransactionCallback(TransactionCallback callback);
    void setStorefrontCallback(StorefrontCallback callback);

    // Native observation, then a recovery of the unfinished transactions; nothing when not current.
    [[nodiscard]] QCoro::Task<void> start() const;
    // Runs or joins a recovery; transactionChanged asks a running one for one more pass.
    [[nodiscard]] QCoro::Task<void> recover(bool transactionChanged = false) const;
    // From now on the adapter is never current again.
    void stop();
    [[nodiscard]] bool current() const;
    [[nodiscard]] const AppleTransactionDelivery &delivery() const;

    // The channel contract.
    [[nodiscard]] std::unique_ptr<PurchaseChannelListening> observe(
        ObservationListener onObservation, DoneListener onDone) const override;
    [[nodiscard]] bool supportsPurchase() const override { return true; }
    // The StoreKit channel has no restore enumeration and no subscription management.
    [[nodiscard]] bool supportsRestore() const override { return false; }
    [[nodiscard]] bool supportsManagement() const override { return false; }
    [[nodiscard]] QCoro::Task<void> launch(PurchaseLaunchAuthorization authorization) const override;
    [[nodiscard]] QCoro::Task<void> restorePurchases(QString operationId) const override;
    [[nodiscard]] QCoro::Task<void> manage() const override;

    // The optional capabilities.
    [[nodiscard]] QCoro::Task<void> launchWithConfirmation(
        PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent) const override;
    [[nodiscard]] QCoro::Task<void> refreshPendingPurchase() const override;
    [[nodiscard]] QCoro::Task<void> cancelUnstartedAttempt(QString attemptId, QString intentId) const override;
    [[nodiscard]] QCoro::Task<void> recordWindowedAttemptOutcome(
        QString attemptId, QString intentId, QString outcome) const override;
    [[nodiscard]] bool deliveryConfirmedFor(const QString &attemptId, const QString &intentId) const override;
    [[nodiscard]] bool associationUnconfirmedFor(const QString &attemptId, const QString &intentId) const override;
    [[nodiscard]] bool associationRejectedFor(const QString &attemptId, const QString &intentId) const override;
    [[nodiscard]] QCoro::Task<void> synchronizeSubscription() const override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
