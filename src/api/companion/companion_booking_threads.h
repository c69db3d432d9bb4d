#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The records a booking's own lists hold: schedule changes, messages and negotiated cancellations.

// A schedule change or extra-time request of a booking.
struct CompanionChange final {
    QString id;
    qint64 version = 0;
    QString bookingId;
    QString status;
    QString reason;
    std::optional<Instant> startAt;
    std::optional<Instant> endAt;
    std::optional<Instant> expiresAt;
    std::optional<Instant> createdAt;
    // True for the JSON true and for the number 1.
    bool buyerAccepted = false;
    bool providerAccepted = false;
    std::optional<qint64> providerDeltaMinor;
    // "duration_minutes", else the whole minutes from "start_at" to "end_at".
    qint64 durationMinutes = 0;
    // "difference_minor", else "delta_minor".
    qint64 differenceMinor = 0;
    QStringList allowedActions;

    [[nodiscard]] static CompanionChange fromJson(const Json &json);
    friend bool operator==(const CompanionChange &, const CompanionChange &) = default;
};

// A message of a booking's thread.
struct CompanionMessage final {
    QString id;
    QString text;
    QString senderName;
    // "sender_user_id", else "sender_id".
    QString senderUserId;
    std::optional<Instant> createdAt;

    [[nodiscard]] static CompanionMessage fromJson(const Json &json);
    friend bool operator==(const CompanionMessage &, const CompanionMessage &) = default;
};

// A cancellation negotiated during the service.
struct CompanionCancellationRequest final {
    QString id;
    QString bookingId;
    QString status;
    QString reason;
    qint64 version = 0;
    std::optional<Instant> requestedAt;
    std::optional<Instant> serviceStartedAt;
    std::optional<Instant> serviceEndedAt;
    // None also for a text that is no integer ("12.5"), where a booking's amounts would read 0.
    std::optional<qint64> payableMinor;
    std::optional<qint64> refundMinor;
    std::optional<qint64> providerIncomeMinor;
    QStringList allowedActions;

    // A request of version 0 allows nothing.
    [[nodiscard]] bool can(const QString &action) const { return version >= 1 && allowedActions.contains(action); }
    [[nodiscard]] static CompanionCancellationRequest fromJson(const Json &json);
    friend bool operator==(const CompanionCancellationRequest &, const CompanionCancellationRequest &) = default;
};
