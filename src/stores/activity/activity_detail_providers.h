#pragma once

#include "providers/async_provider.h"

#include <QtGlobal>

struct ActivityDetail;

// One activity's detail, kept in memory once loaded. It watches the session identity, so another account (or a
// new sign-in) loads its own participation state instead of seeing the previous user's; publishing an entry
// (ActivityEntryChange) invalidates it.
extern const AsyncProviderFamily<ActivityDetail, qint64> activityDetailProvider;
