#pragma once

#include <QString>

// The Chinese texts of the companion service's codes, each with a fixed fallback.

// Booking statuses (upper case) and staff application statuses (lower case); exact match, else "状态更新中".
[[nodiscard]] QString companionStatusLabel(const QString &code);
// Payment attempt statuses (upper case) and payout statuses (lower case); exact match, else "状态待核验".
[[nodiscard]] QString companionPaymentStatus(const QString &code);
// Refund statuses in any letter case; else "退款状态待核验".
[[nodiscard]] QString companionRefundStatus(const QString &code);
// Timeline event codes; exact match, else "预约状态已更新".
[[nodiscard]] QString companionEventLabel(const QString &code);
// Benefit, wallet and invitation statuses; exact match, else "状态待核验".
[[nodiscard]] QString companionBenefitStatus(const QString &code);
