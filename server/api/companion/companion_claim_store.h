#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionStaffStore;
class CompanionStore;
class Database;

// Staff claims on open requests. A claim takes an open request an approved staff member may see out of the open
// requests and keeps it as a booking held for the claimant while its buyer decides ("CANDIDATE_HELD" until
// "hold_expires_at"); withdrawing it makes it an open request again, offered as it was before. Every change moves
// the booking's version. Who published each request is kept here, beside the requests.
class CompanionClaimStore final {
public:
    // How long a claim holds the booking before its buyer must have decided.
    static constexpr qint64 kHoldMs = 30LL * 60 * 1000;
    // What is left of the sample world's claims at start-up.
    static constexpr qint64 kSampleHoldMs = 25LL * 60 * 1000;

    CompanionClaimStore(Database &db, const AccountStore &accounts, CompanionStore &bookings, const CompanionStaffStore &staff);

    void createSchema();
    // The buyers of the document "companion_staff"'s requests, and a deadline for every held booking without one.
    void seed(const Json &staffDocument, qint64 nowMs);

    // The booking, now held for the user; refusals as ApiError (404 for a request the user may not see).
    Json claim(qint64 userId, const QString &requestId, qint64 expectedVersion, qint64 nowMs);
    // The open request again; only the staff member holding it may give it up.
    Json withdraw(qint64 userId, const QString &bookingId, qint64 expectedVersion, qint64 nowMs);

    // Offers the buyer's booking to every approved staff member as an open request (or renews the offer): staff read
    // it with "claim" and the buyer's phone masked. Once claimed, the buyer's booking follows the status rules of
    // the booking actions (accept or reject the staff member, then pay).
    static void offer(Database &db, const AccountStore &accounts, const Json &booking, qint64 buyerId);
    // Takes the booking's offer back, if there is one (a booking closed before any claim).
    static void closeOffer(Database &db, const QString &bookingId);

private:
    Database &m_db;
    const AccountStore &m_accounts;
    CompanionStore &m_bookings;
    const CompanionStaffStore &m_staff;
};
