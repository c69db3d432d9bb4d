#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class AccountStore;
class CompanionStore;
class Database;

// The staff side of the companion service: each account's staff profile (its application, the review and whether
// it takes orders) and the open requests offered to approved staff. Request times are placed around the moment
// the sample world is seeded, like the bookings', so they stay ahead.
class CompanionStaffStore final {
public:
    struct Application {
        QString realName;
        QString identityReference;
        QString introduction;
        QString languages;
    };
    struct RequestPage {
        Json items = Json::array();
        // The offset of the next page, or 0 when there is none.
        qint64 nextOffset = 0;
    };

    CompanionStaffStore(Database &db, const AccountStore &accounts, CompanionStore &bookings);

    void createSchema();
    // The document "companion_staff": "profiles" by user id, "requests" and "own_orders" of the bookings' shape.
    void seed(const Json &document, qint64 nowMs);

    // The user's profile; an account that never applied is status "none", version 0.
    [[nodiscard]] Json profile(qint64 userId) const;
    // {"counts": {"pending_confirmation", "upcoming", "in_service"}} of the staff member's bookings.
    [[nodiscard]] Json dashboard(qint64 userId) const;
    // The open requests an approved staff member may claim, soonest first, optionally of one Beijing day.
    [[nodiscard]] RequestPage openRequests(qint64 userId, const QString &serviceDay, qint64 offset, int limit) const;
    [[nodiscard]] std::optional<Json> openRequest(const QString &id, qint64 userId) const;

    // Sends an application for review: the profile becomes "pending". Throws the refusals (ApiError).
    Json apply(qint64 userId, const Application &application, qint64 nowMs);
    // Switches order taking of an approved profile at the version the caller read.
    Json setAccepting(qint64 userId, bool accepting, qint64 expectedVersion);

    [[nodiscard]] bool isApproved(qint64 userId) const;

private:
    [[nodiscard]] std::optional<Json> stored(qint64 userId) const;
    void store(qint64 userId, const Json &profile);

    Database &m_db;
    const AccountStore &m_accounts;
    CompanionStore &m_bookings;
};
