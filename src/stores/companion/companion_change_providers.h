#pragma once

#include "api/companion/companion_booking_threads.h"
#include "providers/async_provider.h"

#include <QString>

// One schedule change of a booking by its id ("/changes/" and the id as one path segment), read through the
// repository of the current session; dropped when nobody watches it.
extern const AsyncProviderFamily<CompanionChange, QString> companionChangeDetailProvider;
