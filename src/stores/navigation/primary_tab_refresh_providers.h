#pragma once

#include "providers/provider.h"

#include <memory>

class PrimaryTabRefresh;

// The process's per-tab refresh generations (they outlive routers and sign-outs).
extern const Provider<std::shared_ptr<PrimaryTabRefresh>> primaryTabRefreshProvider;
