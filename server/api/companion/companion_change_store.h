#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionStore;
class Database;

// What the two parties of a booking negotiate after it was made: cancellations asked for during a direct
// demand's service (the buyer asks, the staff member accepts or rejects; an acceptance ends the service and
// settles the time served), and schedule changes (a new start and end, or extra time) that both accept and the
// buyer then confirms. Every record answered carries the caller's own "allowed_actions". Only the booking's
// buyer and staff member see them; anyone else is answered as if they did not exist (404).
class CompanionChangeStore final {
public:
    CompanionChangeStore(Database &db, CompanionStore &bookings);

    void createSchema();
    // The bookings, requests and changes of the document "companion_change" (times in minutes from now).
    void seed(const Json &document, const AccountStore &accounts, qint64 nowMs);

    // The booking's cancellation requests, oldest first.
    [[nodiscard]] Json cancellationRequests(qint64 userId, const QString &bookingId) const;
    // A new pending request of the buyer of an in-service direct demand.
    Json requestCancellation(qint64 userId, const QString &bookingId, qint64 expectedVersion, const QString &reason, qint64 nowMs);
    // The staff member's "accept" or "reject" of a pending request.
    Json decideCancellation(qint64 userId, const QString &requestId, qint64 expectedVersion, const QString &decision, qint64 nowMs);

    // The booking's changes, newest first.
    [[nodiscard]] Json changes(qint64 userId, const QString &bookingId) const;
    [[nodiscard]] Json change(qint64 userId, const QString &changeId) const;
    // One party's "accept" or "reject" of a pending change.
    Json decideChange(qint64 userId, const QString &changeId, qint64 expectedVersion, const QString &decision);
    // The buyer puts a change both accepted into effect (one that costs more is paid in the phone app).
    Json confirmChange(qint64 userId, const QString &changeId, qint64 expectedVersion);

private:
    struct Party;
    [[nodiscard]] Party partyOf(qint64 userId, const QString &bookingId) const;

    Database &m_db;
    CompanionStore &m_bookings;
};
