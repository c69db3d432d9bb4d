#pragma once

#include "providers/provider.h"

#include <memory>

class TimPushClient;
class TimPushCleanup;

// The push client of the process, disposed with the container.
extern const Provider<std::shared_ptr<TimPushClient>> timPushClientProvider;
// The clean-up bound to that client: a step of the sign-out sequence and of the chat identity clean-up.
extern const Provider<std::shared_ptr<TimPushCleanup>> timPushCleanupProvider;
