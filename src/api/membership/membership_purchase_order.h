#pragma once

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_text_map.h"
#include "api/membership/membership_status.h"

#include <QList>
#include <QString>

#include <optional>

// Whose payment a read model describes.
struct PaymentScope final {
    PaymentEnvironment environment = PaymentEnvironment::sandbox;
    QString applicationId;
    QString accountId;

    // Raises "must not be blank" for either id.
    static PaymentScope make(PaymentEnvironment environment, const QString &applicationId, const QString &accountId);
    friend bool operator==(const PaymentScope &, const PaymentScope &) = default;
};
[[nodiscard]] size_t qHash(const PaymentScope &scope, size_t seed = 0);

// The facts of one order that decide its progress. make() checks the invariants and raises their argument errors.
struct OrderReadModel final {
    PaymentScope scope;
    QString orderId;
    OrderKind kind = OrderKind::paidPurchase;
    PaymentChannel channel = PaymentChannel::appleIap;
    VerificationState verification = VerificationState::unverified;
    DeliveryState delivery = DeliveryState::notStarted;
    RefundState refund = RefundState::none;
    std::optional<MembershipMoney> amount;

    static OrderReadModel make(PaymentScope scope, const QString &orderId, OrderKind kind, PaymentChannel channel,
        VerificationState verification, DeliveryState delivery, RefundState refund, std::optional<MembershipMoney> amount);
    [[nodiscard]] OrderProgress progress() const;
};

// One payment order of the signed-in user as the server reports it, decoded strictly.
struct MembershipPurchaseOrder final {
    QString orderId;
    QString productId;
    PaymentChannel channel = PaymentChannel::appleIap;
    OrderKind kind = OrderKind::paidPurchase;
    VerificationState verification = VerificationState::unverified;
    DeliveryState delivery = DeliveryState::notStarted;
    RefundState refund = RefundState::none;
    Instant createdAt;
    Instant serverTime;
    QString sourceState;
    QString stage;
    bool canContinue = false;
    std::optional<QString> intentId;
    std::optional<QString> operationId;
    std::optional<MembershipMoney> amount;
    std::optional<MembershipMoney> refundedAmount;
    std::optional<MembershipInterval> originalInterval;
    std::optional<bool> sourceActive;
    std::optional<QString> confirmationRevision;
    std::optional<QString> resolvedAttemptId;
    std::optional<Instant> nextTransitionAt;
    bool canReconcile = false;
    std::optional<MembershipMoney> confirmationPrice;
    std::optional<QString> confirmationCatalogRevision;
    MembershipTextMap confirmationLegalVersions;
    std::optional<QString> intentPolicy;
    std::optional<Instant> continuationExpiresAt;
    bool windowExpired = false;

    [[nodiscard]] static MembershipPurchaseOrder decode(const Json &value);

    [[nodiscard]] MembershipOrderState purchaseState() const;
    // The read model, with the fixed scope of decoded orders.
    [[nodiscard]] OrderReadModel status() const;
    [[nodiscard]] OrderProgress progress() const { return status().progress(); }
    // Delivered, stopped, revoked or quarantined.
    [[nodiscard]] bool terminal() const;
};

// One page of the user's orders; "has_more" needs a non-empty "next_cursor".
struct MembershipOrdersPage final {
    QList<MembershipPurchaseOrder> items;
    bool hasMore = false;
    std::optional<QString> nextCursor;

    [[nodiscard]] static MembershipOrdersPage decode(const Json &value);
};
