#pragma once

#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_money.h"
#include "api/membership/membership_status.h"
#include "async/completer.h"
#include "providers/state_holder.h"
#include "services/payment/purchase_coordinator.h"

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
class ClockTimer;
class CurrentUserMembershipStore;
class MembershipPurchaseRepository;
class MembershipTransactionSync;

class MembershipPurchaseController;

// What the user confirmed on the checkout screen: plan, channel, the displayed price of the displayed catalog
// revision, the shipped legal revisions and the purchase mode. Everything but catalogConfirmed is fixed at capture;
// a confirmation that is no longer the held one never becomes current again.
struct MembershipCheckoutConfirmation final {
    const MembershipPurchaseController *controller = nullptr;
    qint64 privateEpoch = 0;
    qint64 generation = 0;
    QString cycle;
    PaymentChannel channel = PaymentChannel::appleIap;
    QString displayCatalogRevision;
    MembershipMoney displayPrice;
    MembershipTextMap legalVersions;
    PurchaseMode mode = PurchaseMode::paid;
    // The purchase catalog matched the confirmation.
    bool catalogConfirmed = false;
};

// The answer of a purchase or continuation: whether the operation runs, the controller's message at the end (none
// when the controller is no longer current) and, for this operation, how the platform ended its last attempt.
struct MembershipPurchaseActionResult final {
    bool started = false;
    std::optional<QString> message;
    std::optional<PurchaseAttemptOutcome> attemptOutcome;
};

// How a membership read ended: its failure, or none.
struct MembershipReadOutcome final {
    std::exception_ptr failure;
};

// The one state holder behind the membership center, checkout, restore, subscription and interval screens, one per
// session scope. It owns the purchase coordinator and the transaction sync and joins the shared membership store,
// the purchase catalog, the shipped purchase legal revisions and the module's purchase switch into one view. Every
// late result after a change of scope, of the coordinator's private epoch or of its own read generations is dropped.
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
    void notifyPurchaseSwitchChanged() { changed(); }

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
    [[nodiscard]] const std::optional<PurchaseCatalog> &catalog() const { return m_catalog; }
    [[nodiscard]] bool catalogCurrent() const { return m_catalogCurrent; }
    [[nodiscard]] std::exception_ptr catalogError() const { return m_catalogError; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] bool actionRunning() const { return m_actionRunning; }
    [[nodiscard]] bool signedIn() const { return m_signedIn; }
    [[nodiscard]] MembershipPlatform platform() const { return m_platform; }
    [[nodiscard]] const MembershipTextMap &readablePurchaseLegalVersions() const { return m_readableLegalVersions; }
    [[nodiscard]] const std::optional<PurchaseQuote> &quote() const { return m_quote; }
    [[nodiscard]] const QString &selectedCycle() const { return m_selectedCycle; }
    [[nodiscard]] PaymentChannel selectedChannel() const { return m_selectedChannel; }
    [[nodiscard]] bool agreementsAccepted() const { return m_agreementsAccepted; }
    [[nodiscard]] bool restoreAccessRecovering() const { return m_restoreAccessRecovering; }
    [[nodiscard]] const PurchaseCoordinator &coordinator() const { return *m_coordinator; }
    [[nodiscard]] PurchaseCoordinator &coordinator() { return *m_coordinator; }
    [[nodiscard]] const MembershipTransactionSync *transactionSync() const { return m_transactionSync.get(); }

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
        return m_checkoutConfirmation;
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
    // Session checks and change publication.
    [[nodiscard]] bool current() const;
    [[nodiscard]] bool isCurrentPrivateEpoch(qint64 epoch) const;
    [[nodiscard]] qint64 privateEpoch() const;
    [[nodiscard]] const PurchaseCoordinatorState &original() const { return m_coordinator->state(); }
    void changed();
    void coordinatorChanged();
    void forgetPurchaseState();

    // Membership storage: the store when one is given, otherwise the controller's own fields.
    void setMembershipAbsent();
    void setMembershipVerified(bool verified);

    // The refresh run and its passes.
    QCoro::Task<void> refreshWith(bool recover, bool afterEvent = false, bool readCatalog = false);
    static QCoro::Task<void> drainRefresh(QPointer<MembershipPurchaseController> self, Completer<void> run);
    QCoro::Task<void> refreshOnce(bool afterEvent, bool readCatalog, bool recover);
    QCoro::Task<void> readCatalogPass(qint64 generation);
    QCoro::Task<void> readMembershipPass(qint64 generation, bool afterEvent, bool readCatalog);
    void sharedMembershipChanged();
    void hideMembershipPrivateState();
    void clearPurchaseMembership();
    void clearConfirmation();
    [[nodiscard]] bool quoteMatchesCatalog() const;
    [[nodiscard]] bool purchaseSwitchOn() const;
    [[nodiscard]] bool canQuote() const;
    [[nodiscard]] std::optional<QString> readErrorMessage() const;
    [[nodiscard]] bool needsSubscriptionAuthority() const;
    [[nodiscard]] bool shouldSyncSubscription() const;

    // The checkout preparation.
    [[nodiscard]] bool checkoutCatalogMatches(
        const MembershipCheckoutConfirmation &confirmation, const std::optional<PurchaseCatalog> &catalog) const;
    [[nodiscard]] bool confirmationHolds(const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation,
        const std::function<bool()> &isCurrent) const;
    QCoro::Task<void> checkPurchaseWith(
        std::shared_ptr<MembershipCheckoutConfirmation> confirmation = {}, std::function<bool()> isCurrent = {});
    QCoro::Task<bool> prepareNewPurchase();
    QCoro::Task<bool> syncSubscriptionForPurchase(
        qint64 epoch, std::shared_ptr<MembershipCheckoutConfirmation> confirmation = {});
    // The purchase actions.
    // The steps a purchase and a continuation share before they send: a result when they stop, none to go on.
    QCoro::Task<std::optional<MembershipPurchaseActionResult>> preparePurchaseAction(
        qint64 epoch, const std::function<bool()> &isCurrent, const char *viewChanged);
    MembershipPurchaseActionResult purchaseNotStarted(std::optional<QString> message = std::nullopt);
    [[nodiscard]] MembershipPurchaseActionResult interruptedPurchaseAction() const;
    [[nodiscard]] MembershipPurchaseActionResult purchaseActionResult(const QString &operationId) const;
    QCoro::Task<MembershipPurchaseActionResult> finishPurchaseAction(QString operationId, qint64 epoch);
    void keepPurchaseActionMessage(const std::optional<QString> &kept, const QString &operationId, bool unknown);
    void clearResolvedPurchaseActionMessage();
    [[nodiscard]] bool purchaseActionResolved(const QString &operationId) const;
    // Restore.
    [[nodiscard]] std::exception_ptr restoreResourceReadError() const;
    QCoro::Task<void> refreshAfterRestore();
    QCoro::Task<void> rereadRestoreStatus(std::function<bool()> isCurrent = {}, bool readOnlyOriginal = false);
    QCoro::Task<void> quoteWith(
        std::shared_ptr<MembershipCheckoutConfirmation> confirmation = {}, std::function<bool()> isCurrent = {});

    // The eligibility read.
    QCoro::Task<bool> readPurchaseMembership();
    QCoro::Task<bool> loadPurchaseMembership();
    static QCoro::Task<void> settlePurchaseMembershipRead(
        QPointer<MembershipPurchaseController> self, QCoro::Task<bool> loading, Completer<bool> read, quint64 run);

    // The original purchase.
    QCoro::Task<void> recoverOriginal();
    QCoro::Task<void> queryOriginalWith(bool checkPurchaseAuthority = true, std::function<bool()> isCurrent = {},
        bool readCatalog = false, bool readOnlyOriginal = false);
    void startOriginalSync(bool explicitStart = false);
    QCoro::Task<bool> syncOriginalRead(QString orderId, std::function<bool()> isCurrent);
    [[nodiscard]] bool readyOriginalForAuthorityCheck() const;

    // What the coordinator offers through one call each; kept in one place so their owners can take them over.
    void hidePrivateState();
    [[nodiscard]] bool orderObservationVisible() const;
    [[nodiscard]] bool hasConfirmedPurchaseDelivery() const;
    [[nodiscard]] bool hasKnownCancellation() const;
    [[nodiscard]] bool hasLaunchAuthorization() const;
    [[nodiscard]] bool hasApplePendingRequest() const;
    [[nodiscard]] bool hasUnconfirmedPurchaseDelivery() const;
    [[nodiscard]] bool hasUnmatchedPurchaseDelivery() const;
    [[nodiscard]] bool coordinatorCanRetryOriginal() const;
    [[nodiscard]] bool coordinatorCanAdoptOriginalOrder(const MembershipPurchaseOrder &order) const;
    [[nodiscard]] bool originalConfirmationMatches() const;

    // The membership transition timer (only without a store) and the payment countdown.
    void scheduleTransition();
    void onTransitionTimer();
    [[nodiscard]] std::optional<std::chrono::milliseconds> untilTransition() const;
    void schedulePaymentCountdown();
    void onCountdownTick();

    Clock *m_clock;
    std::unique_ptr<MembershipTransactionSync> m_transactionSync;
    bool m_originalSyncPending = false;
    std::optional<Completer<void>> m_originalSyncWait;
    quint64 m_originalSyncWaitRun = 0;
    qint64 m_seenPrivateEpoch = 0;
    std::shared_ptr<MembershipPurchaseRepository> m_repository;
    std::unique_ptr<PurchaseCoordinator> m_coordinator;
    MembershipPlatform m_platform;
    bool m_signedIn;
    PurchaseSessionScope m_scope;
    std::function<PurchaseSessionScope()> m_currentScope;
    std::function<QString()> m_newOperationId;
    std::function<void()> m_onMembershipChanged;
    std::function<bool()> m_purchaseEnabled;
    std::optional<PurchaseCatalog> m_catalog;
    std::shared_ptr<CurrentUserMembershipStore> m_store;
    std::shared_ptr<const MembershipStatus> m_purchaseMembership;
    bool m_purchaseMembershipVerified = false;
    std::exception_ptr m_purchaseMembershipError;
    std::optional<Completer<bool>> m_purchaseMembershipRead;
    quint64 m_purchaseMembershipReadRun = 0;
    qint64 m_purchaseReadGeneration = 0;
    std::optional<QString> m_purchaseDisplayEnvironment;
    std::optional<QString> m_purchaseOperationId;
    std::function<QCoro::Task<bool>()> m_preflight;
    MembershipTextMap m_readableLegalVersions;
    std::shared_ptr<const MembershipStatus> m_membership;
    bool m_membershipVerified = false;
    bool m_catalogCurrent = true;
    std::exception_ptr m_catalogError;
    std::exception_ptr m_membershipError;
    bool m_restoreAccessRecovering = false;
    bool m_membershipReadRunning = false;
    std::optional<PurchaseQuote> m_quote;
    QString m_selectedCycle = QStringLiteral("membership_month");
    PaymentChannel m_selectedChannel;
    bool m_agreementsAccepted = false;
    bool m_refreshing = false;
    bool m_actionRunning = false;
    bool m_disposed = false;
    std::optional<QString> m_purchaseMessage;
    std::optional<QString> m_actionMessage;
    std::optional<QString> m_actionOperationId;
    std::optional<QString> m_repurchaseOrderId;
    std::shared_ptr<MembershipCheckoutConfirmation> m_checkoutConfirmation;
    std::shared_ptr<AppleEnvironmentProofLoader> m_environmentProofLoader;
    std::exception_ptr m_restoreAccessError;
    std::optional<QString> m_restoreAccessOperationId;
    std::optional<Completer<void>> m_checkPurchaseRun;
    quint64 m_checkPurchaseRunId = 0;
    qint64 m_readGeneration = 0;
    qint64 m_confirmationGeneration = 0;
    std::optional<Completer<void>> m_refreshRun;
    bool m_pendingReadCatalog = false;
    bool m_pendingAfterEvent = false;
    bool m_afterEventRequested = false;
    bool m_pendingRecover = false;
    bool m_runningRecover = false;
    bool m_runningReadCatalog = false;
    // The store read an event joined while a refresh ran: its failure, or none.
    std::optional<Completer<MembershipReadOutcome>> m_eventStoreRead;
    std::optional<Completer<void>> m_recoverRun;
    int m_recoverCount = 0;
    std::unique_ptr<ClockTimer> m_transitionTimer;
    std::optional<QString> m_armedTransitionKey;
    std::unique_ptr<ClockTimer> m_countdownTimer;
    std::function<bool()> m_observationVisible;
    std::optional<quint64> m_observationToken;
    quint64 m_lastObservationToken = 0;
    std::optional<QString> m_reachedTransitionKey;
    std::optional<std::chrono::microseconds> m_membershipReadAt; // monotonic reading of the last read without a store
    bool m_hidingPrivateState = false;
    QMetaObject::Connection m_coordinatorListener;
    QMetaObject::Connection m_storeListener;
    QMetaObject::Connection m_resumed;
    QMetaObject::Connection m_wentToBackground;
};

// Two legal revision maps with the same keys and the same values, in any order.
[[nodiscard]] bool sameMembershipTextMap(const MembershipTextMap &a, const MembershipTextMap &b);

// The ApiException's own message, or the fallback for any other error.
[[nodiscard]] QString membershipPurchaseErrorText(const std::exception_ptr &error, const char *fallback);

// Whether the purchase payload holds the text under key.
[[nodiscard]] bool purchasePayloadText(const Json &payload, const char *key, const QString &expected);

// The membership transition key: the entitlement revision, the server time and the next transition time (the
// text "null" without one) joined by "|", both times as ISO 8601 texts.
[[nodiscard]] QString membershipTransitionKey(const MembershipStatus &membership);
