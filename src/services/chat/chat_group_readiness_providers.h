#pragma once

#include "providers/provider.h"

#include <memory>

class ChatGroupReadinessService;

// Rebuilt with the group repository; on the system clock.
extern const Provider<std::shared_ptr<ChatGroupReadinessService>> chatGroupReadinessServiceProvider;
