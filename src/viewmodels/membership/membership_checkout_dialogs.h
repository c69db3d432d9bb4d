#pragma once

#include "api/membership/membership_purchase_enums.h"

#include <QString>

#include <optional>

class MembershipPurchaseController;

// What the checkout's existing-order dialogs and labels depend on, read from the controller and its coordinator.
struct MembershipCheckoutOrderFacts final {
    bool pendingRestore = false;
    bool knownCancellation = false;
    bool attemptNotStarted = false; // the last attempt never started, or the record was cancelled as not started
    bool canRetryOriginal = false;
    bool canStartNewPurchaseAfterClosed = false;
    bool hasUnresolved = false;
    bool holdsOrder = false;
    bool recordNeedsReview = false;
    bool associationRejected = false;
    bool associationUnconfirmed = false;
    bool windowExpired = false;
    bool applePending = false; // iOS, and the App Store still has to confirm a request
    bool appleAttemptPending = false; // the record holds an App Store pending attempt
    std::optional<MembershipOrderState> purchaseState;
    QString stage; // the journal record's stage; empty without one
    std::optional<QString> cancellationReason;

    [[nodiscard]] static MembershipCheckoutOrderFacts of(const MembershipPurchaseController &controller);
};

// What a dialog button of the checkout does.
enum class MembershipCheckoutDialogAction {
    none,
    openRestore,
    openCenter,
    openOrders,
    openProgress,
    checkOrder,
    repurchase,
    refreshPrices,
    refreshForCheckout, // the catalog store and the controller's purchase state together
};

// One checkout dialog: title, text, the filled primary button and an optional outlined secondary one.
struct MembershipCheckoutDialog final {
    QString title;
    QString text;
    QString primaryLabel;
    MembershipCheckoutDialogAction primary = MembershipCheckoutDialogAction::none;
    std::optional<QString> secondaryLabel;
    MembershipCheckoutDialogAction secondary = MembershipCheckoutDialogAction::none;

    friend bool operator==(const MembershipCheckoutDialog &, const MembershipCheckoutDialog &) = default;
};

// The dialog that fits the existing, unfinished order (first matching situation).
[[nodiscard]] MembershipCheckoutDialog membershipExistingOrderDialog(const MembershipCheckoutOrderFacts &facts);
// The title of a purchase result, by the journal record's stage.
[[nodiscard]] QString membershipPurchaseResultTitle(const MembershipCheckoutOrderFacts &facts);
// The main button's label in existing-order mode.
[[nodiscard]] QString membershipExistingActionLabel(const MembershipCheckoutOrderFacts &facts);
