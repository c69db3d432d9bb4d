#pragma once

#include "providers/provider.h"

#include <memory>

class GroupMessageContextRepository;

// Rebuilt with the network client; holds no account data.
extern const Provider<std::shared_ptr<GroupMessageContextRepository>> groupMessageContextRepositoryProvider;
