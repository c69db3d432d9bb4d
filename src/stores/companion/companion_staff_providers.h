#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_page.h"
#include "providers/async_provider.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

// The reads of the staff side: open requests and the staff member's own orders by service date and cursor, the
// dashboard, a calendar month and one open request. Each reads through the session's repository, drops its value
// when nobody watches it, and is invalidated as a whole family after a write that may change it.

// One page of the order tabs. Scope "available" reads the open requests, "provider" the own orders.
struct CompanionProviderOrdersKey final {
    static inline const QString kAvailable = QStringLiteral("available");
    static inline const QString kProvider = QStringLiteral("provider");

    std::optional<QString> cursor;
    // "yyyy-MM-dd" in Beijing time, none for every date.
    std::optional<QString> date;
    QString scope = kAvailable;

    friend bool operator==(const CompanionProviderOrdersKey &, const CompanionProviderOrdersKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionProviderOrdersKey &key, size_t seed = 0);

// The calendar window of the month of month's year and month field: from 00:00 Beijing time on its first day to the
// same instant of the next month.
[[nodiscard]] std::pair<Instant, Instant> companionProviderMonthWindow(const QDate &month);

// GET "/open-requests" (scope "available") or "/bookings?scope=provider", 20 a page, with "service_date" and
// "cursor" when given.
extern const AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionProviderOrdersKey>
    companionProviderOrdersProvider;
// GET "/provider/dashboard": the reply's object as it came (the workbench reads its "counts").
extern const AsyncProvider<Json> companionProviderDashboardProvider;
// The calendar entries of a month's window (companionProviderMonthWindow).
extern const AsyncProviderFamily<CompanionPage<CompanionCalendarEntry>, QDate> companionProviderMonthProvider;
// GET "/open-requests/" + the encoded id.
extern const AsyncProviderFamily<CompanionBooking, QString> companionRequestProvider;
