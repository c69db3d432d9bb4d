#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class AccountStore;
class CompanionRows;
class CompanionStore;
class Database;

// Proposals to replace the staff member of a booking. The buyer and the proposed staff member each accept
// ("pending" until both did); a booking not yet under way then moves to the new staff member at once
// ("committed"), one under way waits for the on-site handover ("ready"): the buyer asks for a six-digit code,
// the new staff member enters it, and the booking moves ("committed"). Either side may reject or withdraw while
// the offer is open ("rejected"); an open offer past its deadline is "expired". Every change moves the offer's
// version, and a move of the booking its version. A handover also splits the service history: the outgoing staff
// member's segment of the booking ends "replaced" at the handover, and the new one's begins there.
class CompanionReplacementStore final {
public:
    // How long a handover code is valid.
    static constexpr qint64 kCodeMs = 15LL * 60 * 1000;

    CompanionReplacementStore(Database &db, const AccountStore &accounts, CompanionStore &bookings, CompanionRows &rows);

    void createSchema();
    // The offers of the document "companion_replacement" ("offers"), their deadlines minutes from now; its
    // "bookings" are laid into the booking store by the caller.
    void seed(const Json &document, qint64 nowMs);

    // The offers the user is the new or the outgoing staff member of, newest first, as that user sees them.
    [[nodiscard]] Json providerOffers(qint64 userId, qint64 nowMs);
    // The offers of a booking its buyer or staff member may read; none for anybody else.
    [[nodiscard]] std::optional<Json> bookingOffers(qint64 userId, const QString &bookingId, qint64 nowMs);
    // One offer as the user sees it; none when the user is no side of it.
    [[nodiscard]] std::optional<Json> offer(qint64 userId, const QString &id, qint64 nowMs);

    // "accept" or "reject" by the buyer or the new staff member; the offer as it now is.
    Json decide(qint64 userId, const QString &id, qint64 expectedVersion, const QString &decision, qint64 nowMs);
    // The buyer's code for the new staff member of a "ready" offer of the booking: {"code", "expires_at"}.
    Json handoverCode(qint64 userId, const QString &bookingId, qint64 expectedBookingVersion, const QString &offerId,
        qint64 nowMs);
    // The new staff member takes over with the buyer's code; the offer, now "committed".
    Json handover(qint64 userId, const QString &id, qint64 expectedVersion, const QString &code, qint64 nowMs);

private:
    struct Offer;
    [[nodiscard]] std::optional<Offer> load(const QString &id, qint64 nowMs);
    void save(const Offer &offer);
    [[nodiscard]] Json present(const Offer &offer, qint64 userId) const;
    void moveBooking(const Offer &offer, qint64 nowMs);
    void splitHistory(const Offer &offer, const Json &booking, qint64 nowMs);

    Database &m_db;
    const AccountStore &m_accounts;
    CompanionStore &m_bookings;
    CompanionRows &m_rows;
};
