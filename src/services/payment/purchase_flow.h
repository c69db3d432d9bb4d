#pragma once

#include "api/membership/membership_purchase_order.h"
#include "services/payment/purchase_journal.h"

#include <QString>

#include <exception>
#include <optional>

// Where the purchase coordinator's original purchase or restore stands, as the screens read it.
enum class PurchaseFlowPhase {
    idle,
    creating,
    readyToLaunch,
    launchRequested,
    awaitingVerification,
    delivered,
    stopped,
    unknown,
    error,
};

// How the last launch attempt ended when the platform refused it.
enum class PurchaseAttemptOutcome { cancelled, notStarted };

// Why the last restore needs recovery.
enum class RestoreRecoveryReason {
    operationNotFound,
    operationUnknown,
    missingResult,
    registrationFailed,
    queryFailed,
    permissionDenied,
    invalidResult,
    registrationUncertain,
    systemRestoreUncertain,
};

// The phase an order read shows, from the order's progress (and its stage while it awaits payment).
[[nodiscard]] PurchaseFlowPhase purchaseFlowPhaseFor(const MembershipPurchaseOrder &order);

// The order's id, its server time and its next transition time, joined by "|"; none without a transition time.
[[nodiscard]] std::optional<QString> purchaseOrderTransitionKey(const MembershipPurchaseOrder &order);

// The journal stage a read of the journal's own order stores, and whether the read leaves the outcome open
// (a windowed launch whose verification closed on another attempt).
struct PurchaseOrderMirror final {
    QString stage;
    bool outcomeOpen = false;
};
[[nodiscard]] PurchaseOrderMirror mirrorOrderStage(
    const PurchaseJournalRecord &record, const MembershipPurchaseOrder &order, bool windowedOriginal);

// A reply that does not answer the request it was read for ("operation mismatch", "order mismatch" ...).
[[nodiscard]] std::exception_ptr purchaseStateError(const char *what);
