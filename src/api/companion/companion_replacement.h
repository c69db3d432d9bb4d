#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// A confirmation of one side of a staff replacement: given, refused or not known yet.
enum class CompanionReplacementFlag { unset, yes, no };

// A proposal to replace the staff member of a booking: the buyer and the proposed staff member each confirm it,
// and for a service under way it takes effect only through the on-site handover. The server fills the allowed
// actions for the viewer ("accept", "reject", "handover_code", "handover").
struct CompanionReplacement final {
    QString id;
    QString bookingId;
    QString providerName; // the proposed staff member
    QString oldProviderName;
    QString bookingStatus;
    QString locationName;
    QString status;
    QString productTitle;
    QString rules;
    CompanionReplacementFlag buyerAccepted = CompanionReplacementFlag::unset;
    CompanionReplacementFlag providerAccepted = CompanionReplacementFlag::unset;
    std::optional<Instant> expiresAt;
    qint64 adults = 0;
    qint64 children = 0;
    std::optional<qint64> newProviderIncomeMinor;
    qint64 version = 0;
    std::optional<qint64> bookingVersion;
    std::optional<Instant> startAt;
    std::optional<Instant> endAt;
    QStringList allowedActions;

    [[nodiscard]] bool allows(const QString &action) const { return allowedActions.contains(action); }
    // A missing or empty "id" fails the whole record with "服务数据缺少标识".
    [[nodiscard]] static CompanionReplacement fromJson(const Json &json);
    friend bool operator==(const CompanionReplacement &, const CompanionReplacement &) = default;
};

// Null or absent: unset; true: yes; otherwise yes only for what reads as the integer 1 (1, "1").
[[nodiscard]] CompanionReplacementFlag companionReplacementFlag(const Json &value);
// The label of an offer status ("替换状态待核验" for one not known).
[[nodiscard]] QString companionReplacementStatus(const QString &status);
// What the status means for the viewer, as the detail explains it.
[[nodiscard]] QString companionReplacementExplanation(const CompanionReplacement &offer);
// Whether the text is a handover code: exactly six ASCII digits.
[[nodiscard]] bool companionHandoverCodeValid(const QString &code);

// Companion-relative paths, every id as one segment: the staff member's offers, a booking's offers, one offer, and
// its decisions and handover.
[[nodiscard]] QString companionReplacementsPath(const std::optional<QString> &bookingId);
[[nodiscard]] QString companionReplacementPath(const QString &replacementId);
[[nodiscard]] QString companionReplacementDecisionsPath(const QString &replacementId);
[[nodiscard]] QString companionReplacementHandoverPath(const QString &replacementId);
// The booking's confirmation code, asked for the handover.
[[nodiscard]] QString companionReplacementCodePath(const QString &bookingId);
