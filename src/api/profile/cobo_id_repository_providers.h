#pragma once

#include "providers/provider.h"

#include <memory>

class CoboIdRepository;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<CoboIdRepository>> coboIdRepositoryProvider;
