#pragma once

#include "api/companion/companion_order_record.h"
#include "providers/async_provider.h"

// One payment, refund or dispute of a booking for its record page. A payment or a refund first waits for the
// booking (companionBookingProvider, so a new read of the booking reads the record again) and is refused with
// companionRecordUnavailable() unless the booking is the one of the key and seen by its buyer; a dispute reads no
// booking. The record read is then checked by companionOrderRecordOf. Dropped when nobody watches it.
extern const AsyncProviderFamily<CompanionOrderRecord, CompanionOrderRecordKey> companionOrderRecordProvider;
