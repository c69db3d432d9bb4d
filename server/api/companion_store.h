#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class AccountStore;
class Database;
struct Account;
class MediaStore;

// The companion service's catalogue and bookings, kept as the records the service answers.
// Booking times are placed around the moment the sample world is seeded, so its upcoming booking stays ahead.
class CompanionStore final {
public:
    struct BookingPage {
        Json items = Json::array();
        // The offset of the next page, or 0 when there is none.
        qint64 nextOffset = 0;
    };

    explicit CompanionStore(Database &db);

    void createSchema();
    void seed(const Json &world, const AccountStore &accounts, MediaStore &media, qint64 nowMs);

    [[nodiscard]] Json products() const;
    [[nodiscard]] std::optional<Json> product(const QString &id) const;
    // The user's bookings as buyer ("buyer") or as staff ("provider"), newest service first, optionally of one
    // status group ("matching", "payment", "upcoming", "after_sales").
    [[nodiscard]] BookingPage bookings(qint64 userId, const QString &scope, const QString &statusGroup, qint64 offset, int limit) const;
    // A booking its buyer or its staff member may read, with "viewer_role" set for that user.
    [[nodiscard]] std::optional<Json> booking(const QString &id, qint64 userId) const;

    // The staff member's card on a booking they hold.
    [[nodiscard]] static Json providerProfile(const Account &provider);

    // The status group of a booking status, or empty for one that belongs to no group.
    [[nodiscard]] static QString statusGroupOf(const QString &status, bool openDispute);

private:
    Database &m_db;
};
