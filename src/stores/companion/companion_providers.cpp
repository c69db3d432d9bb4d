/*
 * Loads the catalogue, the booking pages and the benefits account. Each loader first registers the
 * stale kinds that should make it read again, then watches the repository, and only then awaits
 * the request. Publishing a kind therefore reruns just the loaders registered for it.
 */
#include "stores/companion/companion_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "utils/clock.h"

#include <QHashFunctions>

namespace {

QCoro::Task<CompanionPage<CompanionProduct>> loadCompanionProducts(Ref ref)
{
    // Registered before the await, so a refresh published during the load is not missed.
    StaleChange::reloadOn(ref, kCompanionEntryKind);
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    auto loading = repository->products();
    CompanionPage<CompanionProduct> page = co_await std::move(loading);
    co_return page;
}

QCoro::Task<CompanionPage<CompanionBooking>> loadCompanionBookings(Ref ref, CompanionBookingsKey key)
{
    // The entry shows the buyer's first page: its refresh reads that page alone; a booking written reads them all.
    if (key == CompanionBookingsKey::buyerFirstPage())
        StaleChange::reloadOn(ref, kCompanionEntryKind);
    // The buyer's first page is registered for both kinds here; a buyer key with cursor "c1", or
    // any key of scope "provider", only for this one.
    StaleChange::reloadOn(ref, kCompanionBookingsKind);
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    // No status group is passed; lists narrowed by group have their own provider family.
    auto loading = repository->bookings(key.scope, key.cursor);
    CompanionPage<CompanionBooking> page = co_await std::move(loading);
    co_return page;
}

QCoro::Task<CompanionAccount> loadCompanionAccount(Ref ref)
{
    // The account has its own kind, so a refresh of the companion entry leaves it alone.
    StaleChange::reloadOn(ref, kCompanionAccountKind);
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    auto loading = repository->account();
    CompanionAccount account = co_await std::move(loading);
    co_return account;
}

} // namespace

size_t qHash(const CompanionBookingsKey &key, size_t seed)
{
    // The scope takes part because the first pages of "buyer" and "provider" both lack a cursor
    // and would otherwise collide.
    return qHashMulti(seed, key.cursor.has_value(), key.cursor.value_or(QString()), key.scope);
}

constinit const AsyncProvider<CompanionPage<CompanionProduct>> companionProductsProvider
    = AsyncProvider<CompanionPage<CompanionProduct>>::autoDispose(
        "companionProductsProvider", [](Ref ref) { return loadCompanionProducts(std::move(ref)); });

constinit const AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionBookingsKey> companionBookingsProvider
    = AsyncProviderFamily<CompanionPage<CompanionBooking>, CompanionBookingsKey>::autoDispose(
        "companionBookingsProvider",
        [](Ref ref, CompanionBookingsKey key) { return loadCompanionBookings(std::move(ref), std::move(key)); });

constinit const AsyncProvider<CompanionAccount> companionAccountProvider = AsyncProvider<CompanionAccount>::autoDispose(
    "companionAccountProvider", [](Ref ref) { return loadCompanionAccount(std::move(ref)); });

// The pointer refers to the process-wide clock and is not owned, so users of this provider must
// not delete it.
const Provider<Clock *> companionBookingClockProvider("companionBookingClockProvider", [](Ref &) { return &Clock::system(); });
