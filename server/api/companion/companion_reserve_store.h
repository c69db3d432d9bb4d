#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionRows;
class CompanionStore;
class Database;

// Reservations of catalogue products: the quotes a buyer asks for (priced from the product and a coupon, or at the
// buyer's own offer for a product taken as a pricing rule; valid for a few minutes and kept with their pricing),
// the booking made from a quote, the requote of a booking whose quote lapsed (the old one closes, a new one is made
// from the new quote) and the revision of a booking that still waits for staff (time, people and notes). Refusals
// are thrown as ApiError with the Chinese text shown.
class CompanionReserveStore final {
public:
    static constexpr qint64 kQuoteLifetimeMs = 10LL * 60 * 1000;
    static constexpr qint64 kMaxOfferMinor = 100000000;
    static inline const QString kOfferRefusal = QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数");

    CompanionReserveStore(Database &db, CompanionRows &rows, CompanionStore &bookings, const AccountStore &accounts);

    void createSchema();
    // The document "companion_reserve": "coupon_products" (coupon id to the one product it is bound to) and
    // "bookings" of the bookings' sample shape; the catalogue's products get their last admission, 22:00 Beijing
    // "admission_days" from today.
    void seed(const Json &document, qint64 nowMs);

    // {"product_id", "start_at", "adults", "children", "coupon_id"?} priced for the user.
    [[nodiscard]] Json quote(qint64 userId, const Json &body, qint64 nowMs);
    // {"pricing_rule_id", "expected_rule_version", "offered_price_minor", "start_at", "adults", "children"}: the
    // buyer's own price for a catalogue product taken as a pricing rule; its booking is "buyer_offer_v1".
    [[nodiscard]] Json demandQuote(qint64 userId, const Json &body, qint64 nowMs);
    // {"quote_id", "contact_name", "contact_phone", "notes"}: a new booking waiting for staff.
    [[nodiscard]] Json create(qint64 userId, const Json &body, qint64 nowMs);
    // {"quote_id", "expected_version"}: the booking closed and a new one made from the quote.
    [[nodiscard]] Json requote(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs);
    // {"expected_version", "start_at", "adults", "children", "notes"} of a booking waiting for staff.
    [[nodiscard]] Json revise(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs);

    // Why the coupon cannot be used for the product at that total, or empty when it can.
    [[nodiscard]] static QString couponRefusal(const Json &coupon, const QString &productId, qint64 totalMinor, qint64 nowMs);

private:
    struct Slot final {
        qint64 start = 0;
        qint64 adults = 0;
        qint64 children = 0;
    };
    // The start and people of a quote's body, refused outside the product's window and limits.
    [[nodiscard]] static Slot slot(const Json &product, const Json &body, qint64 nowMs);
    // The quote's pricing completed with the product, slot, id and expiry, and stored for the user.
    [[nodiscard]] Json savedQuote(qint64 userId, const Json &product, const Slot &chosen, Json quote, qint64 nowMs);
    // The buyer's own booking as stored; 404 "订单不存在" for any other.
    [[nodiscard]] Json ownBooking(qint64 userId, const QString &bookingId) const;
    // The booking as the buyer reads it, with the actions answered to them (not the stored record's list).
    [[nodiscard]] Json answeredBooking(qint64 userId, const QString &bookingId) const;
    [[nodiscard]] Json usableQuote(qint64 userId, const Json &body, qint64 nowMs) const;
    [[nodiscard]] Json bookingFromQuote(qint64 userId, const Json &quote, const QString &contactName,
        const QString &contactPhone, const QString &notes, qint64 nowMs);
    void lockCoupon(qint64 userId, const Json &quote, const QString &bookingId);
    [[nodiscard]] QString nextBookingId();

    Database &m_db;
    CompanionRows &m_rows;
    CompanionStore &m_bookings;
    const AccountStore &m_accounts;
};
