#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The signed-in staff member's own records: the profile and the service history with its appeals.

struct CompanionProvider final {
    // "none", "pending", "approved", "rejected" or "suspended" (companionStatusLabel).
    QString status;
    // Sent back as "expected_version" when order acceptance is switched.
    qint64 version = 0;
    QString displayName;
    QString avatarUrl;
    QString introduction;
    // The first present of "review_reason", "reason", "verification_note".
    QString reviewReason;
    bool acceptingOrders = false;
    QString qualificationMode;
    std::optional<Instant> validUntil;

    [[nodiscard]] bool permanentQualification() const { return qualificationMode == QStringLiteral("permanent"); }
    [[nodiscard]] static CompanionProvider fromJson(const Json &json);
    friend bool operator==(const CompanionProvider &, const CompanionProvider &) = default;
};

struct CompanionServiceAppeal final {
    QString id;
    QString status;
    QString reason;
    QString resolution;

    [[nodiscard]] static CompanionServiceAppeal fromJson(const Json &json);
    friend bool operator==(const CompanionServiceAppeal &, const CompanionServiceAppeal &) = default;
};

// One service segment of the staff member's history.
struct CompanionServiceHistory final {
    QString id;
    QString bookingId;
    QString productTitle;
    QString status;
    QList<CompanionServiceAppeal> appeals;
    std::optional<Instant> startAt;
    std::optional<Instant> endAt;
    qint64 providerIncomeMinor = 0;
    QStringList allowedActions;

    // A non-list "appeals" is a type error, an appeal without id a format error.
    [[nodiscard]] static CompanionServiceHistory fromJson(const Json &json);
    friend bool operator==(const CompanionServiceHistory &, const CompanionServiceHistory &) = default;
};
