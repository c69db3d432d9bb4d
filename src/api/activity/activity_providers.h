/*
 * Declares the activity repository's provider; a forward declaration suffices for users here.
 */
#pragma once

#include "providers/provider.h"

#include <memory>

class ActivityRepository;

extern const Provider<std::shared_ptr<ActivityRepository>> activityRepositoryProvider;
