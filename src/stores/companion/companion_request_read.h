#pragma once

#include "api/companion/companion_booking.h"
#include "providers/async_provider.h"

#include <QString>

// One open request by id: GET "/open-requests/" and the encoded id, read as a booking.
extern const AsyncProviderFamily<CompanionBooking, QString> companionRequestProvider;
