#pragma once

#include "api/companion/companion_page.h"
#include "api/companion/companion_replacement.h"
#include "providers/async_provider.h"

#include <QString>

#include <optional>

// The staff replacement offers, read by the rules of the other companion reads: through the repository of the
// current session, dropped when nobody watches, never retried on their own.

// Whose offers: none for the signed-in staff member's, else one booking's.
struct CompanionReplacementsKey final {
    std::optional<QString> bookingId;
    friend bool operator==(const CompanionReplacementsKey &, const CompanionReplacementsKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionReplacementsKey &key, size_t seed = 0);

// One page of offers in the server's order, no query: GET "/provider/replacement-offers", or
// "/bookings/" + the booking id as one segment + "/replacement-offers".
extern const AsyncProviderFamily<CompanionPage<CompanionReplacement>, CompanionReplacementsKey>
    companionReplacementsProvider;
// GET "/replacement-offers/" + the id as one segment.
extern const AsyncProviderFamily<CompanionReplacement, QString> companionReplacementDetailProvider;
