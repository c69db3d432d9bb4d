#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class Database;

// Staff claims on open requests, kept on the booking records of the companion store: a claim holds a booking that
// no staff member holds yet ("MATCHING") for the claimant while its buyer decides ("CANDIDATE_HELD" until
// "hold_expires_at"); withdrawing it gives the booking back to the open requests. Every change moves the booking's
// version.
class CompanionClaimStore final {
public:
    // How long a claim holds the booking before its buyer must have decided.
    static constexpr qint64 kHoldMs = 30LL * 60 * 1000;

    CompanionClaimStore(Database &db, const AccountStore &accounts);

    // The holds of the sample world's claimed bookings ("hold_minutes" of a booking), from now.
    void seed(const Json &world, qint64 nowMs);

    // The booking, now held for the user; refusals as ApiError (404 for a booking the user may not see).
    Json claim(qint64 userId, const QString &bookingId, qint64 expectedVersion, qint64 nowMs);
    // The booking, open again; only the staff member holding it may give it up.
    Json withdraw(qint64 userId, const QString &bookingId, qint64 expectedVersion, qint64 nowMs);

    // What a viewer may do with a booking beside what it lists: the staff member holding it may withdraw the claim,
    // any staff member may claim an open request ("open" as role: seen in the open requests). Other roles keep the
    // booking's own list.
    [[nodiscard]] static Json allowedActions(const Json &booking, const QString &viewerRole);

private:
    Database &m_db;
    const AccountStore &m_accounts;
};
