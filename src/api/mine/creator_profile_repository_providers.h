#pragma once

#include "providers/provider.h"

#include <memory>

class CreatorProfileRepository;

// The account repository's homepage side, new whenever the network client changes.
extern const Provider<std::shared_ptr<CreatorProfileRepository>> creatorProfileRepositoryProvider;
