/*
 * Creates the refresh generations with their default monotonic clock and no QObject parent,
 * leaving ownership to the shared pointer.
 */
#include "stores/navigation/primary_tab_refresh_providers.h"

#include "providers/provider_container.h"
#include "stores/navigation/primary_tab_refresh.h"

const Provider<std::shared_ptr<PrimaryTabRefresh>> primaryTabRefreshProvider(
    "primaryTabRefreshProvider", [](Ref &) { return std::make_shared<PrimaryTabRefresh>(); });
