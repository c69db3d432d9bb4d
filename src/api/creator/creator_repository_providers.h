#pragma once

#include "providers/provider.h"

#include <memory>

class CreatorRepository;

// The creator repository of the current session: rebuilt whenever the session identity, the authenticated flag,
// the termination barrier or the network client changes. The retired instance cancels its reads with
// "登录会话已结束" and refuses new ones, so whoever still holds it gets no data of another account.
extern const Provider<std::shared_ptr<CreatorRepository>> creatorRepositoryProvider;
