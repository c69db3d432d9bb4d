#pragma once

#include "providers/provider.h"

#include <memory>

class ShareRepository;

// Rebuilt only with the network client: it holds no account data.
extern const Provider<std::shared_ptr<ShareRepository>> shareRepositoryProvider;
