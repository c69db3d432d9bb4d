/*
 * Defines the remaining companion reads on top of one shared coroutine, companionReadThrough. A
 * provider's builder registers any extra dependency on its ref, then moves the ref into that
 * coroutine together with a small callable that starts the request on the repository. The
 * coroutine watches the repository, runs the callable and awaits its task. Families with composite
 * arguments rely on the qHash overloads here, which must stay in step with the keys' equality: a
 * field that operator== ignores must not be hashed.
 */
#include "stores/companion/companion_read_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "stores/companion/companion_providers.h"
#include "utils/json_read.h"

#include <QHashFunctions>

#include <chrono>

namespace {

// The staff calendar spans 31 days from the start asked for.
constexpr std::chrono::seconds kCompanionCalendarSpan { 2'678'400 };

// Awaits a read of the session's repository; the repository is held for the whole read.
template<typename T, typename Start> QCoro::Task<T> companionReadThrough(Ref ref, Start start)
{
    // The owner stays in the coroutine until the value arrives, and so does the callable, which is
    // a parameter taken by value. A task that refers to the repository or to a captured id
    // therefore still finds them after a suspension. Builders must capture by value for this to
    // hold.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    auto loading = start(*repository);
    T value = co_await std::move(loading);
    co_return value;
}

// Shared by the keys that page by cursor. No cursor contributes (false, "") and an empty cursor
// (true, ""), so two keys that compare unequal also feed different input to the hash.
size_t hashCursor(const std::optional<QString> &cursor, size_t seed)
{
    return qHashMulti(seed, cursor.has_value(), cursor.value_or(QString()));
}

} // namespace

size_t qHash(const CompanionFilteredBookingsKey &key, size_t seed)
{
    // The cursor's hash becomes the seed for the other fields, so all three count. Keys for the
    // same scope and cursor but with status groups "all" and another value feed different input
    // and are cached apart.
    return qHashMulti(hashCursor(key.cursor, seed), key.scope, key.statusGroup);
}

size_t qHash(const CompanionMessagesKey &key, size_t seed)
{
    // Without the booking id, the first message pages of all bookings would hash alike, since none
    // of them has a cursor.
    return qHashMulti(hashCursor(key.cursor, seed), key.bookingId);
}

size_t qHash(const CompanionCalendarKey &key, size_t seed)
{
    // Starts are told apart to the microsecond. Callers should pass a settled start, such as the
    // beginning of a day; one taken afresh from a running clock makes a new key, and so a new
    // read, each time.
    return qHash(key.start.micros(), seed);
}

size_t qHash(const CompanionBenefitItemsKey &key, size_t seed)
{
    // The path is hashed exactly as written, including any query in it, so two spellings of one
    // list are two entries.
    return qHashMulti(hashCursor(key.cursor, seed), key.path);
}

constinit const AsyncProviderFamily<CompanionProduct, QString> companionProductProvider
    = AsyncProviderFamily<CompanionProduct, QString>::autoDispose("companionProductProvider", [](Ref ref, QString id) {
          // The id is copied into the callable because the builder returns while the request may
          // still be running.
          return companionReadThrough<CompanionProduct>(
              std::move(ref), [id](const CompanionRepository &repository) { return repository.product(id); });
      });

constinit const AsyncProvider<CompanionPage<CompanionProduct>> companionDemandOptionsProvider
    = AsyncProvider<CompanionPage<CompanionProduct>>::autoDispose("companionDemandOptionsProvider", [](Ref ref) {
          (void)ref.watch(sessionIdentityProvider);
          // The ref is moved away in this call, so the session identity has to be watched before
          // it.
          return companionReadThrough<CompanionPage<CompanionProduct>>(
              std::move(ref), [](const CompanionRepository &repository) { return repository.demandOptions(); });
      });

constinit const AsyncProvider<CompanionDirectDemandOptions> companionDirectDemandOptionsProvider
    = AsyncProvider<CompanionDirectDemandOptions>::autoDispose("companionDirectDemandOptionsProvider", [](Ref ref) {
          (void)ref.watch(sessionIdentityProvider);
          // The identity is watched in addition to the repository, which the shared coroutine
          // watches itself.
          return companionReadThrough<CompanionDirectDemandOptions>(
              std::move(ref), [](const CompanionRepository &repository) { return repository.directDemandOptions(); });
      });

constinit const AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionFilteredBookingsKey>
    companionFilteredBookingsProvider
    = AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionFilteredBookingsKey>::autoDispose(
        "companionFilteredBookingsProvider", [](Ref ref, CompanionFilteredBookingsKey key) {
            // Registration needs the ref and so precedes the move below. It covers every key of
            // the family, whatever its scope or group, because a changed booking may enter one
            // group and leave another.
            StaleChange::reloadOn(ref, kCompanionBookingsKind);
            return companionReadThrough<CompanionPage<CompanionBooking>>(
                std::move(ref), [key](const CompanionRepository &repository) {
                    // The cursor continues a list of this same scope and group, so the three
                    // values have to come from one key.
                    return repository.bookings(key.scope, key.cursor, key.statusGroup);
                });
        });

constinit const AsyncProviderFamily<CompanionBooking, QString> companionBookingProvider
    = AsyncProviderFamily<CompanionBooking, QString>::autoDispose("companionBookingProvider", [](Ref ref, QString id) {
          // Registers no stale kind, so publishing kCompanionBookingsKind rereads the lists but
          // not this single booking; it has to be invalidated directly.
          return companionReadThrough<CompanionBooking>(
              std::move(ref), [id](const CompanionRepository &repository) { return repository.booking(id); });
      });

constinit const AsyncProviderFamily<CompanionPage<CompanionCancellationRequest>, QString>
    companionCancellationRequestsProvider
    = AsyncProviderFamily<CompanionPage<CompanionCancellationRequest>, QString>::autoDispose(
        "companionCancellationRequestsProvider", [](Ref ref, QString id) {
            // The family's argument is the booking id, and without a cursor in it there is one
            // entry per booking.
            return companionReadThrough<CompanionPage<CompanionCancellationRequest>>(std::move(ref),
                [id](const CompanionRepository &repository) { return repository.cancellationRequests(id); });
        });

constinit const AsyncProviderFamily<CompanionPage<CompanionChange>, QString> companionChangesProvider
    = AsyncProviderFamily<CompanionPage<CompanionChange>, QString>::autoDispose(
        "companionChangesProvider", [](Ref ref, QString id) {
            return companionReadThrough<CompanionPage<CompanionChange>>(
                std::move(ref), [id](const CompanionRepository &repository) { return repository.changes(id); });
        });

constinit const AsyncProviderFamily<CompanionPage<CompanionMessage>, CompanionMessagesKey> companionMessagesProvider
    = AsyncProviderFamily<CompanionPage<CompanionMessage>, CompanionMessagesKey>::autoDispose(
        "companionMessagesProvider", [](Ref ref, CompanionMessagesKey key) {
            // Each cursor is an entry of its own, so loading an older page leaves the pages
            // already read untouched.
            return companionReadThrough<CompanionPage<CompanionMessage>>(std::move(ref),
                [key](const CompanionRepository &repository) { return repository.messages(key.bookingId, key.cursor); });
        });

constinit const AsyncProvider<CompanionProvider> companionProviderProfileProvider
    = AsyncProvider<CompanionProvider>::autoDispose("companionProviderProfileProvider", [](Ref ref) {
          return companionReadThrough<CompanionProvider>(
              std::move(ref), [](const CompanionRepository &repository) { return repository.provider(); });
      });

constinit const AsyncProviderFamily<CompanionPage<CompanionCalendarEntry>, CompanionCalendarKey>
    companionCalendarProvider
    = AsyncProviderFamily<CompanionPage<CompanionCalendarEntry>, CompanionCalendarKey>::autoDispose(
        "companionCalendarProvider", [](Ref ref, CompanionCalendarKey key) {
            return companionReadThrough<CompanionPage<CompanionCalendarEntry>>(
                std::move(ref), [key](const CompanionRepository &repository) {
                    // The end is derived from the start: 31 days of 86,400 seconds make 2,678,400,
                    // so a start of 1 May 00:00 UTC asks up to 1 June 00:00 UTC. A shorter month
                    // still gets 31 days, so a start of 1 April reaches 2 May.
                    return repository.calendar(key.start, key.start + kCompanionCalendarSpan);
                });
        });

constinit const AsyncProviderFamily<CompanionPage<CompanionBenefitItem>, CompanionBenefitItemsKey>
    companionBenefitItemsProvider
    = AsyncProviderFamily<CompanionPage<CompanionBenefitItem>, CompanionBenefitItemsKey>::autoDispose(
        "companionBenefitItemsProvider", [](Ref ref, CompanionBenefitItemsKey key) {
            return companionReadThrough<CompanionPage<CompanionBenefitItem>>(
                std::move(ref), [key](const CompanionRepository &repository) {
                    // The options are built inside the callable, so each run starts from an empty
                    // query. The cursor is added only when the key has one, and the path goes to
                    // the repository unchanged.
                    CompanionReadOptions options;
                    if (key.cursor)
                        options.query["cursor"] = JsonRead::toStd(*key.cursor);
                    return repository.page<CompanionBenefitItem>(
                        key.path, &CompanionBenefitItem::fromJson, std::move(options));
                });
        });
