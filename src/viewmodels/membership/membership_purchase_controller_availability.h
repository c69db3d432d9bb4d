#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// The purchase controller's read-only answers: the gates of a new purchase, of the original order and of
// subscription management, the ordered reasons why a purchase cannot be entered or confirmed (each shown to the
// user), the display state of the current purchase and the messages. Computed anew on every call from the context.
class MembershipPurchaseControllerAvailability final {
public:
    explicit MembershipPurchaseControllerAvailability(const MembershipPurchaseControllerContext &context)
        : m_context(context)
    {
    }

    // The shared membership as this session reads it (the store when one is given).
    [[nodiscard]] std::shared_ptr<const MembershipStatus> membership() const;
    [[nodiscard]] bool membershipVerified() const;
    [[nodiscard]] bool membershipLoading() const;
    [[nodiscard]] std::exception_ptr membershipReadError() const;
    // The eligibility read of this scope succeeded.
    [[nodiscard]] bool purchaseMembershipVerified() const;
    // The journal holds no original, or this order is its order.
    [[nodiscard]] bool ownsOrderDisplay(const QString &orderId) const;

    // Whether the journal record is a restore's.
    [[nodiscard]] static bool restoreRecord(const std::optional<PurchaseJournalRecord> &record);

    // A new purchase.
    [[nodiscard]] std::optional<MembershipPlan> selectedPlan() const;
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool hasPendingOperation() const;
    [[nodiscard]] bool hasReadablePurchaseTerms() const;
    [[nodiscard]] bool canSelectChannel(PaymentChannel channel) const;
    [[nodiscard]] bool canOpenCheckout() const;
    [[nodiscard]] bool canCheckPurchase() const;
    [[nodiscard]] bool purchaseSwitchOn() const;
    [[nodiscard]] bool canQuote() const;
    [[nodiscard]] bool quoteMatchesCatalog() const;
    [[nodiscard]] bool canPurchase() const;
    [[nodiscard]] bool needsSubscriptionAuthority() const;
    [[nodiscard]] bool shouldSyncSubscription() const;
    [[nodiscard]] std::optional<QString> purchaseEntryUnavailableReason() const;
    [[nodiscard]] std::optional<QString> purchaseTermsUnavailableReason() const;
    [[nodiscard]] std::optional<QString> purchaseUnavailableReason() const;

    // The current purchase and the original order.
    [[nodiscard]] std::optional<MembershipOrderState> purchaseState() const;
    [[nodiscard]] std::optional<std::chrono::milliseconds> originalPaymentRemaining() const;
    [[nodiscard]] bool originalPaymentWindowExpired() const;
    [[nodiscard]] bool hasPendingApplePurchase() const;
    [[nodiscard]] bool cancellationNeedsSynchronization() const;
    [[nodiscard]] bool canRetryOriginal() const;
    [[nodiscard]] bool canStartNewPurchaseAfterClosed() const;
    [[nodiscard]] bool originalConfirmationMatches() const;
    [[nodiscard]] bool canReviewOriginal() const;
    [[nodiscard]] bool canContinueOriginal() const;
    [[nodiscard]] bool canCheckPaymentResult() const;
    [[nodiscard]] bool canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const;
    [[nodiscard]] bool purchaseAssociationUnconfirmed() const;
    [[nodiscard]] bool purchaseAssociationRejected() const;
    [[nodiscard]] bool purchaseRecordNeedsReview() const;
    [[nodiscard]] bool hasConfirmedActivePurchase() const;
    [[nodiscard]] bool hasPendingRestore() const;

    // Subscription management.
    [[nodiscard]] bool canManage() const;
    [[nodiscard]] bool showAppleServiceEntries() const;

    // Messages.
    [[nodiscard]] std::optional<QString> readErrorMessage() const;
    [[nodiscard]] std::optional<QString> message() const;
    [[nodiscard]] std::optional<QString> membershipCenterMessage() const;
    [[nodiscard]] std::optional<QString> purchaseReadErrorMessage() const;

private:
    const MembershipPurchaseControllerContext &m_context;
};
