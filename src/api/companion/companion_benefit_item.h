#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One row of any benefit or wallet list: a mall item, coupon, points or cash ledger entry, invitation campaign
// or record, payout, payout recipient or appeal. Its status reads through companionBenefitStatus.
struct CompanionBenefitItem final {
    QString id;
    qint64 version = 0;
    QString title;
    QString status;
    QString rules;
    QString reason;
    QString resolution;
    QString asset;
    qint64 pointsCost = 0;
    qint64 stock = 0;
    qint64 discountMinor = 0;
    qint64 minOrderMinor = 0;
    qint64 rewardMinor = 0;
    qint64 amountMinor = 0;
    qint64 delta = 0;
    qint64 validDays = 0;
    qint64 perUserLimit = 0;
    // "recipient_label", else "masked_label".
    QString label;
    std::optional<Instant> createdAt;
    std::optional<Instant> expiresAt;

    [[nodiscard]] static CompanionBenefitItem fromJson(const Json &json);
    friend bool operator==(const CompanionBenefitItem &, const CompanionBenefitItem &) = default;
};

// The signed-in user's invitation code.
struct CompanionInvitationCode final {
    QString code;
    QString rules;
    std::optional<Instant> expiresAt;

    [[nodiscard]] static CompanionInvitationCode fromJson(const Json &json);
    friend bool operator==(const CompanionInvitationCode &, const CompanionInvitationCode &) = default;
};
