#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class ActivityRepository;
struct ActivityDetail;

extern const Provider<std::shared_ptr<ActivityRepository>> activityRepositoryProvider;
// One activity's detail, kept in memory once loaded. It watches the session identity, so another account (or a
// new sign-in) loads its own participation state instead of seeing the previous user's; publishing an entry
// invalidates it.
extern const AsyncProviderFamily<ActivityDetail, qint64> activityDetailProvider;
