#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionStore;
class Database;

// What a booking's buyer, its staff member and its on-site contact do to it after the claim: the candidate
// decision, the zero-payment confirmation, the cancel, the start and end against the buyer's confirmation codes,
// the completion, a reschedule request, a dispute and a review; and the buyer's on-site contact grants, which
// the invited friend accepts or refuses and the buyer revokes. Every move checks the caller's role, the status
// and "expected_version", moves the booking's version, and answers the booking as the caller now reads it.
class CompanionBookingActionStore final {
public:
    CompanionBookingActionStore(Database &db, const AccountStore &accounts, CompanionStore &bookings);

    void createSchema();
    // The bookings and codes of the sample world's companion_booking_actions document.
    void seed(const Json &document, qint64 nowMs);

    // One move under "/bookings/:id/" + subPath ("candidate-decisions", "confirm-zero-payment", "cancel",
    // "fulfillment-events", "changes", "disputes", "reviews") with the request's body.
    [[nodiscard]] Json act(qint64 userId, const QString &bookingId, const QString &subPath, const Json &body, qint64 nowMs);
    // A fresh start or end code for the buyer or the on-site contact: {"code", "expires_at"}.
    [[nodiscard]] Json confirmationCode(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs);
    // The buyer invites a friend: the booking, now naming the pending grant.
    [[nodiscard]] Json invite(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs);
    // The grants the user was invited to, newest first.
    [[nodiscard]] Json grantsOf(qint64 userId, qint64 nowMs) const;
    // The invited friend's "accept" or "reject": the grant.
    [[nodiscard]] Json decide(qint64 userId, const QString &grantId, const Json &body, qint64 nowMs);
    // The buyer takes a grant back: the grant, "revoked".
    [[nodiscard]] Json revoke(qint64 userId, const QString &grantId, const Json &body, qint64 nowMs);

private:
    Database &m_db;
    const AccountStore &m_accounts;
    CompanionStore &m_bookings;
};
