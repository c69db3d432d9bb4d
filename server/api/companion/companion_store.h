#pragma once

#include "core/json.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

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
    // status group ("matching", "payment", "upcoming", "after_sales") and of one Beijing service day ("yyyy-MM-dd").
    [[nodiscard]] BookingPage bookings(qint64 userId, const QString &scope, const QString &statusGroup, qint64 offset,
        int limit, const QString &serviceDay = {}) const;
    // A booking its buyer or its staff member may read, with "viewer_role" set for that user.
    [[nodiscard]] std::optional<Json> booking(const QString &id, qint64 userId) const;

    // A booking of the sample world's shape ("product_id", "status", "start_in_days", "buyer_id", "provider_id",
    // ...) as the service keeps it, or null for a product the catalogue does not have. The source's "record"
    // object, when given, is laid over the built record key by key; inside it, at any depth, a number under a key
    // ending in "_at" is minutes from now and becomes that instant.
    [[nodiscard]] Json sampleBooking(const Json &source, const AccountStore &accounts, qint64 nowMs) const;
    // Every number under a key ending in "_at", at any depth of value, made the instant that many minutes from now.
    static void placeMinutesFromNow(Json &value, qint64 nowMs);
    // Stores a booking of the buyer; its staff member is its "provider_user_id".
    void insertBooking(const Json &booking, qint64 buyerId);
    // Replaces a stored booking with booking (same "id"), keeping its buyer; its staff member, service start and
    // status group follow the new record. False when there is no such booking.
    bool updateBooking(const Json &booking);
    // A stored booking as the service keeps it (no viewer fields), with its buyer; none for an unknown id.
    struct StoredBooking {
        Json record;
        qint64 buyerId = 0;
        std::optional<qint64> providerId;
    };
    [[nodiscard]] std::optional<StoredBooking> storedBooking(const QString &id) const;
    // How many of the staff member's bookings are in each status.
    [[nodiscard]] QHash<QString, qint64> providerStatusCounts(qint64 userId) const;
    // The first and the last millisecond after a Beijing day ("yyyy-MM-dd"), or nothing for another text.
    [[nodiscard]] static std::optional<std::pair<qint64, qint64>> beijingDay(const QString &day);
    // The staff member's card on a booking they hold.
    [[nodiscard]] static Json providerProfile(const Account &provider);

    // The status group of a booking status, or empty for one that belongs to no group.
    [[nodiscard]] static QString statusGroupOf(const QString &status, bool openDispute);

private:
    Database &m_db;
};
