#pragma once

#include "api/companion/companion_account.h"
#include "api/companion/companion_booking.h"
#include "api/companion/companion_page.h"
#include "api/companion/companion_product.h"
#include "providers/async_provider.h"

#include <QString>

#include <optional>

class Clock;

// One page of a bookings list: the cursor (none for the first page) and the scope ("buyer", "provider", ...).
struct CompanionBookingsKey final {
    std::optional<QString> cursor;
    QString scope;

    // The first page of the signed-in user's own bookings, which the home and mine entries show.
    [[nodiscard]] static CompanionBookingsKey buyerFirstPage() { return { std::nullopt, QStringLiteral("buyer") }; }

    friend bool operator==(const CompanionBookingsKey &, const CompanionBookingsKey &) = default;
};

[[nodiscard]] size_t qHash(const CompanionBookingsKey &key, size_t seed = 0);

// The companion reads the screens watch. Each loads through the repository of the current session, so a new
// session identity or session state loads again; each drops its value when nobody watches it and never retries
// on its own: a screen publishes a stale change (StaleChange) to have it read again.

// The stale change of the companion entry a screen shows (a pull to refresh): the catalogue, the buyer's first
// page of bookings and the companion status read themselves again.
inline const QString kCompanionEntryKind = QStringLiteral("companion_entry");
// The stale change of the benefits account (points, coupons, cash), published by the command runner after every
// write: the account reads itself again wherever it is shown.
inline const QString kCompanionAccountKind = QStringLiteral("companion_account");
// The stale change of the bookings lists: every page of companionBookingsProvider and of
// companionFilteredBookingsProvider reads itself again. The command runner publishes it after every write that
// creates or changes a booking.
inline const QString kCompanionBookingsKind = QStringLiteral("companion_bookings");
// The stale change of the companion status alone (a retry of its read).
inline const QString kCompanionStatusKind = QStringLiteral("companion_status");

// The product catalogue page.
extern const AsyncProvider<CompanionPage<CompanionProduct>> companionProductsProvider;
// A page of bookings, 20 a page; equal keys share one load.
extern const AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionBookingsKey> companionBookingsProvider;
// The points and cash account (GET "/benefits/account").
extern const AsyncProvider<CompanionAccount> companionAccountProvider;
// The clock of the booking page's poll and its times: the system's, a test's own.
extern const Provider<Clock *> companionBookingClockProvider;
