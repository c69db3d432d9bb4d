#pragma once

#include "providers/async_provider.h"
#include "utils/json.h"

#include <QString>

// One page of the signed-in account's consent records, keyed by the cursor ("" for the newest page, else the
// "next_cursor" of the page before). Loads again for another session identity; disposed when no page
// watches it, which cancels a request still under way. Signed out it fails at once without a request.
extern const AsyncProviderFamily<Json, QString> legalHistoryProvider;
