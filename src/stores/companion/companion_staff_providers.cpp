/*
 * Serves the staff side's reads by one shared path: a provider hands its ref and a small callable
 * to staffReadThrough(), which watches the repository, lets the callable start a request on it and
 * awaits the reply. The callables decide path, query and parser, while the awaiting and the
 * repository's lifetime stay in one place. Where a provider has a key, its callable holds a copy.
 * The order tabs use the key's hash as well as its equality, so both must cover the same fields.
 */
#include "stores/companion/companion_staff_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"
#include "utils/json_read.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <chrono>

namespace {

constexpr int kStaffOrdersPageSize = 20;

// Awaits a read of the session's repository, held for the whole read.
template<typename T, typename Start> QCoro::Task<T> staffReadThrough(Ref ref, Start start)
{
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    // T is named at each call because it can't be deduced from the callable, while Start is. The
    // callable gets a reference that stays valid through the await, since the frame owns the
    // shared pointer.
    auto loading = start(*repository);
    T value = co_await std::move(loading);
    co_return value;
}

// The repository's read takes a parser; this one hands the reply on unchanged, for a caller that
// wants the raw object.
Json staffDashboardReader(const Json &json)
{
    return json;
}

} // namespace

size_t qHash(const CompanionProviderOrdersKey &key, size_t seed)
{
    // Presence is hashed beside the value, so a missing cursor and an empty one, which compare
    // unequal, feed different input. A field added to the key belongs here too if the hash is to
    // tell such keys apart.
    return qHashMulti(seed, key.cursor.has_value(), key.cursor.value_or(QString()), key.date.has_value(),
        key.date.value_or(QString()), key.scope);
}

std::pair<Instant, Instant> companionProviderMonthWindow(const QDate &month)
{
    using namespace std::chrono_literals;
    // Beijing is eight hours ahead of UTC all year, so its midnight is found by taking 8 hours
    // from the same wall time in UTC: for March 2025, 2025-03-01 00:00 UTC becomes 2025-02-28
    // 16:00 UTC.
    const auto beijingMidnight = [](int year, int monthOfYear) {
        const QDateTime utc(QDate(year, monthOfYear, 1), QTime(0, 0), QTimeZone::utc());
        return Instant::fromDateTime(utc) - 8h;
    };
    const int year = month.year();
    const int monthOfYear = month.month();
    const Instant from = beijingMidnight(year, monthOfYear);
    // December needs its own case, as month 13 would make an invalid date. For December 2025 the
    // window runs from 2025-11-30 16:00 UTC to 2025-12-31 16:00 UTC.
    const Instant to = monthOfYear == 12 ? beijingMidnight(year + 1, 1) : beijingMidnight(year, monthOfYear + 1);
    return { from, to };
}

constinit const AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionProviderOrdersKey>
    companionProviderOrdersProvider
    = AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionProviderOrdersKey>::autoDispose(
        "companionProviderOrdersProvider", [](Ref ref, CompanionProviderOrdersKey key) {
            return staffReadThrough<CompanionPage<CompanionBooking>>(
                std::move(ref), [key](const CompanionRepository &repository) {
                    const bool available = key.scope == CompanionProviderOrdersKey::kAvailable;
                    CompanionReadOptions options;
                    // The open requests are chosen by path alone. Any scope other than "available"
                    // goes to "/bookings" and is sent as it stands, without a check.
                    if (!available)
                        options.query["scope"] = JsonRead::toStd(key.scope);
                    options.query["limit"] = kStaffOrdersPageSize;
                    // Presence decides here, not content: a missing date or cursor leaves its
                    // parameter out, while an empty string would still be sent.
                    if (key.date)
                        options.query["service_date"] = JsonRead::toStd(*key.date);
                    if (key.cursor)
                        options.query["cursor"] = JsonRead::toStd(*key.cursor);
                    return repository.page<CompanionBooking>(
                        available ? QStringLiteral("/open-requests") : QStringLiteral("/bookings"),
                        &CompanionBooking::fromJson, std::move(options));
                });
        });

constinit const AsyncProvider<Json> companionProviderDashboardProvider
    = AsyncProvider<Json>::autoDispose("companionProviderDashboardProvider", [](Ref ref) {
          return staffReadThrough<Json>(std::move(ref), [](const CompanionRepository &repository) {
              return repository.read<Json>(QStringLiteral("/provider/dashboard"), &staffDashboardReader);
          });
      });

constinit const AsyncProviderFamily<CompanionPage<CompanionCalendarEntry>, QDate> companionProviderMonthProvider
    = AsyncProviderFamily<CompanionPage<CompanionCalendarEntry>, QDate>::autoDispose(
        "companionProviderMonthProvider", [](Ref ref, QDate month) {
            return staffReadThrough<CompanionPage<CompanionCalendarEntry>>(
                std::move(ref), [month](const CompanionRepository &repository) {
                    // The day of the month doesn't affect the window but is part of the key:
                    // 2025-03-01 and 2025-03-15 are two entries with the same window.
                    const auto [from, to] = companionProviderMonthWindow(month);
                    return repository.calendar(from, to);
                });
        });

constinit const AsyncProviderFamily<CompanionBooking, QString> companionRequestProvider
    = AsyncProviderFamily<CompanionBooking, QString>::autoDispose(
        "companionRequestProvider", [](Ref ref, QString id) {
            return staffReadThrough<CompanionBooking>(std::move(ref), [id](const CompanionRepository &repository) {
                return repository.read<CompanionBooking>(
                    QStringLiteral("/open-requests/") + companionPathSegment(id), &CompanionBooking::fromJson);
            });
        });
