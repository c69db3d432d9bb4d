/*
 * Assembles an order record in steps that must stay in this order: the booking is awaited and
 * checked for payments and refunds, then the record is requested, then both are combined with the
 * key. A failure at any step ends the coroutine with that exception.
 */
#include "stores/companion/companion_order_record_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/async_build.h"
#include "providers/ref.h"
#include "stores/companion/companion_read_providers.h"

namespace {

QCoro::Task<CompanionOrderRecord> readOrderRecord(Ref ref, CompanionOrderRecordKey key)
{
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    std::optional<CompanionBooking> booking;
    // A dispute skips this block, so its booking stays empty and companionOrderRecordOf receives
    // nullopt.
    if (key.kind != CompanionRecordKind::dispute) {
        auto waiting = ref.future(companionBookingProvider(key.bookingId));
        booking = co_await std::move(waiting);
        // Checked before the record request starts, so a refused booking never causes one.
        if (booking->id != key.bookingId || booking->viewerRole != QLatin1String("buyer"))
            throw companionRecordUnavailable();
    }
    // The decoder returns the JSON untouched because interpreting it also needs the key and the
    // booking.
    auto reading = repository->read<Json>(
        companionOrderRecordPath(key.kind, key.recordId), [](const Json &data) { return data; });
    const Json record = co_await std::move(reading);
    co_return companionOrderRecordOf(key, booking, record);
}

} // namespace

constinit const AsyncProviderFamily<CompanionOrderRecord, CompanionOrderRecordKey> companionOrderRecordProvider
    = AsyncProviderFamily<CompanionOrderRecord, CompanionOrderRecordKey>::autoDispose("companionOrderRecordProvider",
        [](Ref ref, CompanionOrderRecordKey key) { return readOrderRecord(std::move(ref), std::move(key)); });
