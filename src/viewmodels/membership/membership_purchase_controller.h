#pragma once

#include "providers/state_holder.h"
#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppleEnvironmentProofLoader;
class Clock;
class CurrentUserMembershipStore;
class MembershipPurchaseControllerActions;
class MembershipPurchaseControllerAvailability;
class MembershipPurchaseControllerCheckout;
class MembershipPurchaseControllerObservation;
class MembershipPurchaseControllerOriginal;
class MembershipPurchaseControllerReads;
class MembershipPurchaseControllerRestore;
class MembershipPurchaseRepository;
class MembershipTransactionSync;

// The one state holder behind the membership center, checkout, restore, subscription and interval screens, one per
// session scope. It owns the purchase coordinator and the transaction sync and joins the shared membership store,
// the purchase catalog, the shipped purchase legal revisions and the module's purchase switch into one view. Every
// late result after a change of scope, of the coordinator's private epoch or of its own read generations is dropped.
// Each responsibility is a collaborator of its own over one shared context (reads, availability, checkout, the
// original, purchase actions, restore, observation); the controller owns them, wires the coordinator and the store
// to them and answers for them.
//
// A change notifier: its state is a counter raised on every change listeners must see.
class MembershipPurchaseController final : public StateHolder<quint64> {
    Q_OBJECT

public:
    struct Dependencies {
        bool signedIn = false;
        std::unique_ptr<PurchaseCoordinator> coordinator;
        std::function<PurchaseSessionScope()> currentScope;
        std::function<QString()> newOperationId;
        std::function<bool()> purchaseEnabled;
        std::function<void()> onMembershipChanged;
        MembershipPlatform platform = MembershipPlatform::windows;
        std::function<QCoro::Task<bool>()> preflight;
        MembershipTextMap readableLegalVersions;
        std::shared_ptr<MembershipPurchaseRepository> repository;
        PurchaseSessionScope scope;
        std::shared_ptr<CurrentUserMembershipStore> membershipStore;
        // The platform's app-transaction proof loader; none on this desktop build.
        std::shared_ptr<AppleEnvironmentProofLoader> environmentProofLoader;
    };

    static constexpr std::chrono::microseconds kTransactionSyncWindow { 90'000'000 };

    MembershipPurchaseController(Dependencies dependencies, Clock &clock);
    ~MembershipPurchaseController() override;

    // Lifecycle.
    [[nodiscard]] QCoro::Task<void> initializeOriginal();
    // The application came back to the foreground (true) or left it (false).
    void didChangeAppLifecycleState(bool resumed);
    void dispose();
    // The module's purchase switch changed: the gates answer anew.
    void notifyPurchaseSwitchChanged();

    // Reads.
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> refreshForDisplay();
    [[nodiscard]] QCoro::Task<void> refreshForPurchase();
    [[nodiscard]] QCoro::Task<void> refreshAfterTransaction();
    [[nodiscard]] QCoro::Task<void> queryOriginal();
    void updateReadablePurchaseLegalVersions(const MembershipTextMap &versions);
    // A screen shows membership facts while isVisible answers true; gives the token that stops it.
    quint64 startMembershipObservation(std::function<bool()> isVisible);
    void stopMembershipObservation(std::optional<quint64> token = std::nullopt);
    [[nodiscard]] bool ownsOrderDisplay(const QString &orderId) const;

    // What the screens read.
    [[nodiscard]] std::shared_ptr<const MembershipStatus> membership() const;
    [[nodiscard]] bool membershipVerified() const;
    [[nodiscard]] bool membershipLoading() const;
    [[nodiscard]] std::exception_ptr membershipReadError() const;
    [[nodiscard]] bool purchaseMembershipVerified() const;
    [[nodiscard]] const std::optional<PurchaseCatalog> &catalog() const { return m_context->catalog; }
    [[nodiscard]] bool catalogCurrent() const { return m_context->catalogCurrent; }
    [[nodiscard]] std::exception_ptr catalogError() const { return m_context->catalogError; }
    [[nodiscard]] bool refreshing() const { return m_context->refreshing; }
    [[nodiscard]] bool actionRunning() const { return m_context->actionRunning; }
    [[nodiscard]] bool signedIn() const { return m_context->signedIn; }
    [[nodiscard]] MembershipPlatform platform() const { return m_context->platform; }
    [[nodiscard]] const MembershipTextMap &readablePurchaseLegalVersions() const
    {
        return m_context->readableLegalVersions;
    }
    [[nodiscard]] const std::optional<PurchaseQuote> &quote() const { return m_context->quote; }
    [[nodiscard]] const QString &selectedCycle() const { return m_context->selectedCycle; }
    [[nodiscard]] PaymentChannel selectedChannel() const { return m_context->selectedChannel; }
    [[nodiscard]] bool agreementsAccepted() const { return m_context->agreementsAccepted; }
    [[nodiscard]] bool restoreAccessRecovering() const { return m_context->restoreAccessRecovering; }
    [[nodiscard]] const PurchaseCoordinator &coordinator() const { return *m_context->coordinator; }
    [[nodiscard]] PurchaseCoordinator &coordinator() { return *m_context->coordinator; }
    [[nodiscard]] const MembershipTransactionSync *transactionSync() const { return m_context->transactionSync.get(); }

    // Availability: the gates, the reasons (all shown to the user), the display state and the messages.
    [[nodiscard]] std::optional<MembershipPlan> selectedPlan() const;
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool hasPendingOperation() const;
    [[nodiscard]] bool hasReadablePurchaseTerms() const;
    [[nodiscard]] bool canSelectChannel(PaymentChannel channel) const;
    [[nodiscard]] bool canOpenCheckout() const;
    [[nodiscard]] bool canCheckPurchase() const;
    [[nodiscard]] bool canPurchase() const;
    [[nodiscard]] std::optional<QString> purchaseEntryUnavailableReason() const;
    [[nodiscard]] std::optional<QString> purchaseTermsUnavailableReason() const;
    [[nodiscard]] std::optional<QString> purchaseUnavailableReason() const;
    [[nodiscard]] std::optional<MembershipOrderState> purchaseState() const;
    [[nodiscard]] std::optional<std::chrono::milliseconds> originalPaymentRemaining() const;
    [[nodiscard]] bool originalPaymentWindowExpired() const;
    [[nodiscard]] bool hasPendingApplePurchase() const;
    [[nodiscard]] bool cancellationNeedsSynchronization() const;
    [[nodiscard]] bool canRetryOriginal() const;
    [[nodiscard]] bool canStartNewPurchaseAfterClosed() const;
    [[nodiscard]] bool canReviewOriginal() const;
    [[nodiscard]] bool canContinueOriginal() const;
    [[nodiscard]] bool canCheckPaymentResult() const;
    [[nodiscard]] bool canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const;
    [[nodiscard]] bool purchaseAssociationUnconfirmed() const;
    [[nodiscard]] bool purchaseAssociationRejected() const;
    [[nodiscard]] bool purchaseRecordNeedsReview() const;
    [[nodiscard]] bool hasConfirmedActivePurchase() const;
    [[nodiscard]] std::optional<QString> message() const;
    [[nodiscard]] std::optional<QString> membershipCenterMessage() const;
    [[nodiscard]] std::optional<QString> purchaseReadErrorMessage() const;

    // Subscription management: the platform's own page, where it is available, and whether the App Store's
    // service entries belong on the screens.
    [[nodiscard]] bool canManage() const;
    [[nodiscard]] QCoro::Task<void> manage();
    [[nodiscard]] bool showAppleServiceEntries() const;

    // Checkout: plan, agreement, the confirmation the checkout screen captures, the purchase check and its trace.
    void selectPlan(const QString &code);
    void setAgreements(bool accepted);
    std::shared_ptr<MembershipCheckoutConfirmation> captureCheckoutConfirmation(
        const QString &displayCatalogRevision, const MembershipMoney &displayPrice);
    void releaseCheckoutConfirmation(const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation);
    [[nodiscard]] bool isCheckoutConfirmationCurrent(const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation) const;
    void invalidateDisplayConfirmation();
    [[nodiscard]] QCoro::Task<void> checkPurchase();
    [[nodiscard]] QCoro::Task<void> prepareConfirmedCheckout(
        std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent);
    void traceCheckoutStage(const QString &stage, const std::exception_ptr &error = nullptr) const;
    // The trace line traceCheckoutStage writes.
    [[nodiscard]] QString checkoutStageLine(const QString &stage, const std::exception_ptr &error = nullptr) const;
    [[nodiscard]] const std::shared_ptr<MembershipCheckoutConfirmation> &checkoutConfirmation() const
    {
        return m_context->checkoutConfirmation;
    }

    // Purchase, continuation and the actions on an order. isCurrent answers whether what the user confirmed is
    // still what the checkout screen shows.
    [[nodiscard]] QCoro::Task<MembershipPurchaseActionResult> purchase(std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<MembershipPurchaseActionResult> continueOriginal(std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<void> retryOriginal();
    [[nodiscard]] QCoro::Task<void> checkPaymentResult();
    // After an order closed unpaid: whether a new purchase may start.
    [[nodiscard]] QCoro::Task<bool> prepareRepurchase();
    [[nodiscard]] QCoro::Task<bool> adoptOriginalOrder(MembershipPurchaseOrder order);
    [[nodiscard]] QCoro::Task<void> refreshOrder(QString orderId);
    [[nodiscard]] QCoro::Task<void> reconcileOrder(QString orderId);
    // The progress screen observes the order while isVisible answers true; gives the token that stops it.
    std::optional<quint64> startObserving(const QString &orderId, std::function<bool()> isVisible);
    void stopObserving(std::optional<quint64> token = std::nullopt);
    // Restore: the gates, the read error and the texts of the restore screen, and its actions.
    [[nodiscard]] bool hasPendingRestore() const;
    [[nodiscard]] bool canRestore() const;
    [[nodiscard]] bool canContinueRestore() const;
    [[nodiscard]] bool canRetryRestoreRegistration() const;
    [[nodiscard]] bool canRecoverRestoreReadAccess() const;
    [[nodiscard]] std::exception_ptr restoreReadError() const;
    [[nodiscard]] std::optional<QString> restoreReadErrorMessage() const;
    [[nodiscard]] std::optional<QString> restoreRecoveryMessage() const;
    [[nodiscard]] std::optional<QString> restoreResultMessage() const;
    [[nodiscard]] QCoro::Task<void> restore();
    [[nodiscard]] QCoro::Task<void> continueRestore(QString operationId);
    [[nodiscard]] QCoro::Task<void> retryRestoreRegistration(QString operationId);
    [[nodiscard]] QCoro::Task<void> refreshRestoreStatus();
    // Re-verifies the platform account after a restore read failed on its app-transaction proof.
    [[nodiscard]] QCoro::Task<void> recoverRestoreReadAccess(std::function<bool()> isCurrent);

    // The command payload of a purchase from the quote.
    [[nodiscard]] Json purchasePayload(const PurchaseQuote &quote) const;

private:
    void changed();
    void coordinatorChanged();

    // Declared first, ended last: every collaborator holds a reference to it.
    std::unique_ptr<MembershipPurchaseControllerContext> m_context;
    std::unique_ptr<MembershipPurchaseControllerAvailability> m_availability;
    std::unique_ptr<MembershipPurchaseControllerObservation> m_observation;
    std::unique_ptr<MembershipPurchaseControllerReads> m_reads;
    std::unique_ptr<MembershipPurchaseControllerCheckout> m_checkout;
    std::unique_ptr<MembershipPurchaseControllerOriginal> m_original;
    std::unique_ptr<MembershipPurchaseControllerActions> m_actions;
    std::unique_ptr<MembershipPurchaseControllerRestore> m_restore;
    qint64 m_seenPrivateEpoch = 0;
    QMetaObject::Connection m_coordinatorListener;
    QMetaObject::Connection m_storeListener;
    QMetaObject::Connection m_resumed;
    QMetaObject::Connection m_wentToBackground;
};
