#pragma once

#include "api/companion/companion_booking_fields.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A companion booking (an order on the buyer's and the staff's screens). Screens only read it; every write goes
// through the companion commands, which send version back as "expected_version".
struct CompanionBooking final {
    QString id;
    QString sourceKind;
    QString pricingMode;
    QString serviceType;
    QString serviceLabel;
    QString locationName;
    QString timezone;
    QString coverImageUrl;
    QString workflow;
    qint64 version = 0;
    QString status;
    QString productTitle;
    QString productId;
    // "buyer", "provider" or another role the service sends.
    QString viewerRole;
    QString providerName;
    std::optional<QString> providerUserId;
    std::optional<QString> delegateGrantId;
    qint64 delegateGrantVersion = 0;
    std::optional<Instant> startAt;
    std::optional<Instant> endAt;
    std::optional<Instant> holdExpiresAt;
    std::optional<Instant> quoteExpiresAt;
    bool quoteExpired = false;
    bool holdExpired = false;
    // The service's own flag; see hasOpenDispute().
    bool openDisputeFlag = false;
    QString statusReason;
    QString cancellationReason;
    std::optional<Instant> serviceStartedAt;
    std::optional<Instant> serviceEndedAt;
    std::optional<Instant> completedAt;
    std::optional<qint64> refundedMinor;
    std::optional<qint64> pendingRefundMinor;
    std::optional<qint64> paidMinor;
    qint64 adults = 0;
    qint64 children = 0;
    qint64 totalMinor = 0;
    qint64 payableMinor = 0;
    qint64 providerIncomeMinor = 0;
    qint64 durationMinutes = 0;
    qint64 maxAdults = 0;
    qint64 maxChildren = 0;
    qint64 advanceMinutes = 0;
    QString notes;
    QString rules;
    QString contactName;
    QString contactPhone;
    // Only for the workflow "scheduled_service_v1".
    QStringList allowedActions;
    std::optional<CompanionProviderSummary> providerProfile;
    std::optional<CompanionReview> review;
    QList<CompanionDispute> disputes;
    QList<CompanionPayment> paymentAttempts;
    QList<CompanionRefund> refunds;
    QList<CompanionTimelineEvent> events;

    [[nodiscard]] bool isDirectDemand() const { return sourceKind == QStringLiteral("direct_demand_v1"); }
    [[nodiscard]] bool isBuyerOffer() const { return pricingMode == QStringLiteral("buyer_offer_v1"); }
    // The service's flag, or any dispute still open or under review.
    [[nodiscard]] bool hasOpenDispute() const;
    [[nodiscard]] bool can(const QString &action) const { return allowedActions.contains(action); }
    // "待服务" for a booked service other than the default one, otherwise companionStatusLabel(status).
    [[nodiscard]] QString statusLabel() const;

    // Throws a format error for a missing id (here or in a nested record), a type error for a nested list key
    // that holds something else.
    [[nodiscard]] static CompanionBooking fromJson(const Json &json);
    friend bool operator==(const CompanionBooking &, const CompanionBooking &) = default;
};
