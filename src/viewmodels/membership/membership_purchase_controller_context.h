#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_status.h"
#include "async/alive_token.h"
#include "async/completer.h"
#include "services/payment/purchase_coordinator.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class CurrentUserMembershipStore;
class MembershipPurchaseController;
class MembershipPurchaseControllerAvailability;
class MembershipPurchaseRepository;
class MembershipTransactionSync;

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

// What the membership screens read of the purchase controller, published after every change they must see: the
// facts its sections keep (catalog, quote, plan, agreement, confirmation, what runs) and the purchase engine's own
// snapshot. The answers over them (gates, reasons, messages, the shared membership) are the availability
// section's, computed when asked.
struct MembershipPurchaseSnapshot final {
    bool signedIn = false;
    MembershipPlatform platform = MembershipPlatform::windows;
    std::optional<PurchaseCatalog> catalog;
    bool catalogCurrent = true;
    std::exception_ptr catalogError;
    MembershipTextMap readableLegalVersions;
    bool refreshing = false;
    bool actionRunning = false;
    std::optional<PurchaseQuote> quote;
    QString selectedCycle;
    PaymentChannel selectedChannel = PaymentChannel::wechatApp;
    bool agreementsAccepted = false;
    bool restoreAccessRecovering = false;
    std::shared_ptr<MembershipCheckoutConfirmation> checkoutConfirmation;
    // The purchase engine's snapshot as its store last published it.
    PurchaseSnapshot original;
};

// How a membership read ended: its failure, or none.
struct MembershipReadOutcome final {
    std::exception_ptr failure;
};

// The purchase controller's store of one session scope, which every section of the controller reads and writes:
// the session scope and its checks, the dependencies more than one section uses and the facts they read or clear
// (catalog, membership, eligibility, quote, confirmation, messages, generations), with the availability section's
// answers over them. It runs no work of its own: each section runs its own, and publishing a change goes back to
// the controller through publishChange.
class MembershipPurchaseControllerContext final {
public:
    // The answers over these facts (the availability section, set by the controller).
    [[nodiscard]] const MembershipPurchaseControllerAvailability &availability() const { return *availabilityAnswers; }
    // The facts a snapshot publishes.
    [[nodiscard]] MembershipPurchaseSnapshot snapshot() const;

    // Session checks.
    [[nodiscard]] bool current() const;
    [[nodiscard]] qint64 privateEpoch() const;
    [[nodiscard]] bool isCurrentPrivateEpoch(qint64 epoch) const;
    [[nodiscard]] const PurchaseSnapshot &original() const { return coordinator->state(); }
    [[nodiscard]] bool ownsOrderDisplay(const QString &orderId) const;
    // Publishes a change while the scope is current.
    void changed();

    // Membership storage: the store when one is given, otherwise the fields here.
    [[nodiscard]] std::shared_ptr<const MembershipStatus> currentMembership() const;
    [[nodiscard]] bool currentMembershipVerified() const;
    [[nodiscard]] bool membershipLoading() const;
    [[nodiscard]] std::exception_ptr membershipReadError() const;
    [[nodiscard]] bool purchaseMembershipVerifiedNow() const;
    void setMembershipAbsent();
    void setMembershipVerified(bool verified);

    // Clearing what a change of account, epoch or confirmation leaves stale.
    void forgetPurchaseState();
    void hidePrivateState();
    void clearPurchaseMembership();
    void clearConfirmation();

    // Dependencies.
    Clock *clock = nullptr;
    const MembershipPurchaseController *holder = nullptr;
    std::shared_ptr<MembershipPurchaseRepository> repository;
    std::unique_ptr<PurchaseCoordinator> coordinator;
    std::unique_ptr<MembershipTransactionSync> transactionSync;
    MembershipPlatform platform = MembershipPlatform::windows;
    bool signedIn = false;
    PurchaseSessionScope scope;
    std::function<PurchaseSessionScope()> currentScope;
    std::function<bool()> purchaseEnabled;
    std::shared_ptr<CurrentUserMembershipStore> store;
    std::function<void()> publishChange;
    const MembershipPurchaseControllerAvailability *availabilityAnswers = nullptr;

    // Catalog and membership.
    std::optional<PurchaseCatalog> catalog;
    bool catalogCurrent = true;
    std::exception_ptr catalogError;
    MembershipTextMap readableLegalVersions;
    std::shared_ptr<const MembershipStatus> membership;
    bool membershipVerified = false;
    std::exception_ptr membershipError;
    bool membershipReadRunning = false;
    std::optional<std::chrono::microseconds> membershipReadAt; // monotonic reading of the last read without a store
    std::optional<QString> reachedTransitionKey;
    qint64 readGeneration = 0;
    bool refreshing = false;

    // The eligibility read and what a purchase records of it.
    std::shared_ptr<const MembershipStatus> purchaseMembership;
    bool purchaseMembershipVerified = false;
    std::exception_ptr purchaseMembershipError;
    qint64 purchaseReadGeneration = 0;
    std::optional<QString> purchaseDisplayEnvironment;
    std::optional<QString> purchaseOperationId;

    // Checkout, purchase and restore.
    std::optional<PurchaseQuote> quote;
    QString selectedCycle = QStringLiteral("membership_month");
    PaymentChannel selectedChannel = PaymentChannel::wechatApp;
    bool agreementsAccepted = false;
    std::shared_ptr<MembershipCheckoutConfirmation> checkoutConfirmation;
    qint64 confirmationGeneration = 0;
    bool actionRunning = false;
    bool originalSyncPending = false;
    std::optional<QString> purchaseMessage;
    std::optional<QString> actionMessage;
    std::optional<QString> actionOperationId;
    std::optional<QString> repurchaseOrderId;
    bool restoreAccessRecovering = false;
    std::exception_ptr restoreAccessError;
    std::optional<QString> restoreAccessOperationId;
    bool disposed = false;

    // The collaborators' coroutines copy a flag and return when it is dead; the controller renews it on its end.
    AliveToken alive;
};

// Two legal revision maps with the same keys and the same values, in any order.
[[nodiscard]] bool sameMembershipTextMap(const MembershipTextMap &a, const MembershipTextMap &b);

// Whether the purchase payload holds the text under key.
[[nodiscard]] bool purchasePayloadText(const Json &payload, const char *key, const QString &expected);

// The membership transition key: the entitlement revision, the server time and the next transition time (the
// text "null" without one) joined by "|", both times as ISO 8601 texts.
[[nodiscard]] QString membershipTransitionKey(const MembershipStatus &membership);

// Whether the catalog still sells what the confirmation shows: revision, legal revisions, plan and price.
[[nodiscard]] bool checkoutCatalogMatches(
    const MembershipCheckoutConfirmation &confirmation, const std::optional<PurchaseCatalog> &catalog);

// The checkout stage trace line: the stage, the original's phase and operation and, with an error, its kind.
[[nodiscard]] QString membershipCheckoutStageLine(
    const PurchaseSnapshot &original, const QString &stage, const std::exception_ptr &error);
void traceMembershipCheckoutStage(
    const PurchaseSnapshot &original, const QString &stage, const std::exception_ptr &error);

// Waits for the task, calls ended, then settles run with the task's outcome: the owner forgets the run before
// anyone waiting on it resumes.
QCoro::Task<void> settleMembershipPurchaseRun(QCoro::Task<void> task, Completer<void> run, std::function<void()> ended);
