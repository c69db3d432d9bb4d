#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The records nested in a companion booking (CompanionBooking), decoded by the same lenient rules.

struct CompanionReview final {
    qint64 rating = 0;
    QString content;
    std::optional<Instant> createdAt;

    // "id" is required though not kept.
    [[nodiscard]] static CompanionReview fromJson(const Json &json);
    friend bool operator==(const CompanionReview &, const CompanionReview &) = default;
};

// The staff member shown in a booking.
struct CompanionProviderSummary final {
    QString avatarUrl;
    QString displayName;
    QString introduction;
    // A list's texts joined with "、", or the value's text.
    QString languages;
    QString qualificationMode;
    std::optional<Instant> validUntil;
    std::optional<qint64> reviewCount;
    std::optional<double> ratingAverage;
    QList<CompanionReview> recentReviews;

    [[nodiscard]] bool permanentQualification() const { return qualificationMode == QStringLiteral("permanent"); }
    [[nodiscard]] static CompanionProviderSummary fromJson(const Json &json);
    friend bool operator==(const CompanionProviderSummary &, const CompanionProviderSummary &) = default;
};

// What the phone wallets need to start a payment.
struct CompanionPaymentParameters final {
    QString appId;
    QString partnerId;
    QString prepayId;
    QString packageValue;
    QString nonceStr;
    QString sign;
    QString orderString;
    qint64 timestamp = 0;

    [[nodiscard]] static CompanionPaymentParameters fromJson(const Json &json);
    friend bool operator==(const CompanionPaymentParameters &, const CompanionPaymentParameters &) = default;
};

// One payment attempt.
struct CompanionPayment final {
    QString id;
    QString status;
    QString channel;
    qint64 amountMinor = 0;
    std::optional<Instant> expiresAt;
    // Set when the attempt pays for a schedule change.
    std::optional<QString> changeId;
    std::optional<Instant> createdAt;
    std::optional<Instant> paidAt;
    std::optional<Instant> updatedAt;
    CompanionPaymentParameters launchParameters;

    [[nodiscard]] static CompanionPayment fromJson(const Json &json);
    friend bool operator==(const CompanionPayment &, const CompanionPayment &) = default;
};

struct CompanionRefund final {
    QString id;
    QString status;
    qint64 amountMinor = 0;
    QString reason;
    std::optional<QString> paymentId;
    std::optional<QString> channel;
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    [[nodiscard]] static CompanionRefund fromJson(const Json &json);
    friend bool operator==(const CompanionRefund &, const CompanionRefund &) = default;
};

// An after-sales dispute.
struct CompanionDispute final {
    QString id;
    QString status;
    QString reason;
    QString resolutionText;
    std::optional<qint64> refundMinor;
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QString statusLabel() const;
    [[nodiscard]] static CompanionDispute fromJson(const Json &json);
    friend bool operator==(const CompanionDispute &, const CompanionDispute &) = default;
};

struct CompanionTimelineEvent final {
    // "description" when present, else the label of the first present "action", "type", "event_type".
    QString text;
    std::optional<Instant> createdAt;

    [[nodiscard]] static CompanionTimelineEvent fromJson(const Json &json);
    friend bool operator==(const CompanionTimelineEvent &, const CompanionTimelineEvent &) = default;
};
