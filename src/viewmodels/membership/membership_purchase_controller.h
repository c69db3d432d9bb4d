#pragma once

#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_enums.h"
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

class Clock;
class ClockTimer;
class CurrentUserMembershipStore;
class MembershipPurchaseRepository;
class MembershipTransactionSync;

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
    [[nodiscard]] bool hasPendingRestore() const;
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
