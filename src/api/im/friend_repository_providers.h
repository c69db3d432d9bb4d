#pragma once

#include "providers/provider.h"

#include <memory>

class FriendRepository;

// A fresh repository for every session identity, termination barrier state, network client, app HTTP client and
// cache store. Its cancel token ends the friend-list requests when the sign-out starts ("正在退出登录") or when the
// repository is replaced ("登录会话已结束").
extern const Provider<std::shared_ptr<FriendRepository>> friendRepositoryProvider;
