/*
 * Holds a snapshot of balances, debts and withdrawal flags as plain values, compared field by
 * field.
 */
#pragma once

#include "utils/json.h"

#include <QtGlobal>

#include <optional>

// The signed-in user's companion points and cash balances (cash in fen).
struct CompanionAccount final {
    qint64 version = 0;
    qint64 availablePoints = 0;
    qint64 frozenPoints = 0;
    qint64 pointsDebt = 0;
    // Whole fen avoid rounding: 1234 means 12.34 yuan.
    qint64 availableCashMinor = 0;
    qint64 frozenCashMinor = 0;
    qint64 cashDebtMinor = 0;
    // None means the amount is unknown, which a screen should not show as zero.
    std::optional<qint64> pendingInvitationRewardMinor;
    std::optional<qint64> availableCouponCount;
    bool cashChannelEnabled = false;
    bool withdrawalRestricted = false;
    bool withdrawalUsedToday = false;

    [[nodiscard]] static CompanionAccount fromJson(const Json &json);
    friend bool operator==(const CompanionAccount &, const CompanionAccount &) = default;
};
