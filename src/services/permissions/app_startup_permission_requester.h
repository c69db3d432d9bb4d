#pragma once

#include "providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

// Asks the start-up permissions. Callers (the home page after its first frame, the push bootstrap) ignore
// failures.
class AppStartupPermissionRequester {
public:
    virtual ~AppStartupPermissionRequester() = default;
    [[nodiscard]] virtual QCoro::Task<void> requestStartupPermissions() = 0;
};

// The desktop's requester: completes at once, asks nothing, never fails.
class DesktopStartupPermissionRequester final : public AppStartupPermissionRequester {
public:
    [[nodiscard]] QCoro::Task<void> requestStartupPermissions() override;
};

extern const Provider<std::shared_ptr<AppStartupPermissionRequester>> appStartupPermissionRequesterProvider;
