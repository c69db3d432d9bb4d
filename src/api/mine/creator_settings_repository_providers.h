#pragma once

#include "providers/provider.h"

#include <memory>

class CreatorSettingsRepository;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<CreatorSettingsRepository>> creatorSettingsRepositoryProvider;
