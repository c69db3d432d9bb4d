#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_benefit_item.h"
#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_page.h"
#include "api/companion/companion_product.h"
#include "api/companion/companion_staff.h"
#include "providers/async_provider.h"
#include "utils/instant.h"

#include <QString>

#include <optional>

// The companion reads besides the catalogue, the buyer's bookings and the account (companion_providers.h), by the
// same rules: each loads through the repository of the current session, drops its value when nobody watches it
// and never retries on its own. Equal arguments share one load.

// A bookings page of one status group; "all" sends none.
struct CompanionFilteredBookingsKey final {
    std::optional<QString> cursor;
    QString scope;
    QString statusGroup;
    friend bool operator==(const CompanionFilteredBookingsKey &, const CompanionFilteredBookingsKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionFilteredBookingsKey &key, size_t seed = 0);

// A page of one booking's messages.
struct CompanionMessagesKey final {
    std::optional<QString> cursor;
    QString bookingId;
    friend bool operator==(const CompanionMessagesKey &, const CompanionMessagesKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionMessagesKey &key, size_t seed = 0);

// The 31 days of the staff calendar from start.
struct CompanionCalendarKey final {
    Instant start;
    friend bool operator==(const CompanionCalendarKey &, const CompanionCalendarKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionCalendarKey &key, size_t seed = 0);

// A page of any benefit or wallet list: a companion-relative path, which may carry its own query.
struct CompanionBenefitItemsKey final {
    std::optional<QString> cursor;
    QString path;
    friend bool operator==(const CompanionBenefitItemsKey &, const CompanionBenefitItemsKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionBenefitItemsKey &key, size_t seed = 0);

extern const AsyncProviderFamily<CompanionProduct, QString> companionProductProvider;
// Also rebuilt for every session identity.
extern const AsyncProvider<CompanionPage<CompanionProduct>> companionDemandOptionsProvider;
extern const AsyncProvider<CompanionDirectDemandOptions> companionDirectDemandOptionsProvider;
extern const AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionFilteredBookingsKey>
    companionFilteredBookingsProvider;
// The booking of the second API version, by id.
extern const AsyncProviderFamily<CompanionBooking, QString> companionBookingProvider;
extern const AsyncProviderFamily<CompanionPage<CompanionCancellationRequest>, QString>
    companionCancellationRequestsProvider;
extern const AsyncProviderFamily<CompanionPage<CompanionChange>, QString> companionChangesProvider;
extern const AsyncProviderFamily<CompanionPage<CompanionMessage>, CompanionMessagesKey> companionMessagesProvider;
extern const AsyncProvider<CompanionProvider> companionProviderProfileProvider;
extern const AsyncProviderFamily<CompanionPage<CompanionCalendarEntry>, CompanionCalendarKey> companionCalendarProvider;
extern const AsyncProviderFamily<CompanionPage<CompanionBenefitItem>, CompanionBenefitItemsKey>
    companionBenefitItemsProvider;
