#pragma once

#include "providers/provider.h"

#include <memory>

class GroupNoticeRepository;

// Rebuilt whenever the session's user id and generation or the network client change, so a new account or a new
// sign-in never reuses an old instance.
extern const Provider<std::shared_ptr<GroupNoticeRepository>> groupNoticeRepositoryProvider;
