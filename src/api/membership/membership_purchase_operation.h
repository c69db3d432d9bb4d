#pragma once

#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_text_map.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// The server's permission to launch one payment attempt on the platform, decoded strictly.
struct PurchaseLaunchAuthorization final {
    QString operationId;
    QString intentId;
    QString orderId;
    QString attemptId;
    QString authorization;
    Instant expiresAt;
    QString confirmationRevision;
    std::optional<QString> intentPolicy;

    [[nodiscard]] static PurchaseLaunchAuthorization decode(const Json &value);
};

// The server's account of one App Store restore. Its counts must add up (processed at most received, the
// outcome counts summing to processed), else the reply error.
struct MembershipRestoreResult final {
    QString operationId;
    QString state; // "accepted", "processing", "succeeded", "failed" or "unknown"
    bool systemComplete = false;
    bool enumerationRecorded = false;
    qint64 receivedCount = 0;
    qint64 processedCount = 0;
    qint64 activeCount = 0;
    qint64 expiredCount = 0;
    qint64 conflictCount = 0;
    qint64 errorCount = 0;

    [[nodiscard]] static MembershipRestoreResult decode(const Json &value);
    [[nodiscard]] RestoreOutcome outcome() const;
};

// The server's record of one idempotent write (intent creation, launch preparation, restore registration).
// Its result is read only for the launch preparations and the App Store restore.
struct PurchaseOperation final {
    QString state; // "accepted", "processing", "succeeded", "rejected", "not_found" or "unknown"
    QString operationId;
    std::optional<QString> kind;
    std::optional<QString> orderId; // "order_id", else "resource_id"
    std::optional<QString> intentId;
    std::optional<PurchaseLaunchAuthorization> launchAuthorization;
    std::optional<MembershipRestoreResult> restoreResult;

    [[nodiscard]] static PurchaseOperation decode(const Json &value);
};
