#pragma once

#include "api/companion/companion_history.h"
#include "api/companion/companion_page.h"
#include "providers/async_provider.h"

#include <QString>

#include <optional>

// The staff member's service history, read by the rules of the other companion reads: through the repository of
// the current session, dropped when nobody watches, never retried on their own.

// A page of the history: none for the first, else the "next_cursor" of the page before.
struct CompanionHistoryKey final {
    std::optional<QString> cursor;
    friend bool operator==(const CompanionHistoryKey &, const CompanionHistoryKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionHistoryKey &key, size_t seed = 0);

// GET "/provider/history" with "cursor" only when one is given; segments decoded through companionHistoryRecord.
// Invalidated as a whole family after the detail closed or an appeal was sent.
extern const AsyncProviderFamily<CompanionPage<CompanionServiceHistory>, CompanionHistoryKey> companionHistoryProvider;
// GET "/provider/history/" and the assignment id as one segment.
extern const AsyncProviderFamily<CompanionHistoryDetail, QString> companionHistoryDetailProvider;
