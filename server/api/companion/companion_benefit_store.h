#pragma once

#include "core/json.h"

#include <QString>

class CompanionRows;
class CompanionWallet;

// The points mall, the user's service coupons and the appeals against invitation and withdrawal records. A
// redemption spends the item's points on a new coupon and takes one from its stock; cancelling the redemption of
// a coupon not yet used gives both back. Each refusal is an ApiError with the text the client shows.
class CompanionBenefitStore final {
public:
    CompanionBenefitStore(CompanionRows &rows, CompanionWallet &wallet);

    // The world's "mall_items", "coupons" and "appeals".
    void seed(const Json &world, qint64 nowMs);

    [[nodiscard]] Json mallItems(const QString &cursor, int limit) const;
    [[nodiscard]] Json coupons(qint64 userId, const QString &cursor, int limit) const;
    [[nodiscard]] Json appeals(qint64 userId, const QString &cursor, int limit) const;

    // The coupon the redemption made.
    Json redeem(qint64 userId, const QString &itemId, qint64 expectedVersion, qint64 nowMs);
    // The coupon, now cancelled.
    Json cancelRedemption(qint64 userId, const QString &couponId, qint64 expectedVersion, qint64 nowMs);
    // The appeal against one of the user's invitation ("invitation") or withdrawal ("withdrawal") records.
    Json appeal(qint64 userId, const QString &resourceType, const QString &resourceId, const QString &reason, qint64 nowMs);

private:
    CompanionRows &m_rows;
    CompanionWallet &m_wallet;
};
