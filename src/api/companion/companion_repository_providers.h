#pragma once

#include "providers/provider.h"

#include <memory>

class CompanionRepository;

// The companion repository of the current session: rebuilt whenever the session identity, the authenticated
// flag, the termination barrier or the network client changes. The retired instance cancels its reads with
// "登录会话已结束" and refuses new ones; its writes already sent complete.
extern const Provider<std::shared_ptr<CompanionRepository>> companionRepositoryProvider;
