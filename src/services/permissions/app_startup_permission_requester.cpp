/*
 * Provides the desktop's start-up permission step, which finishes without suspending, and one
 * shared instance of it.
 */
#include "services/permissions/app_startup_permission_requester.h"

QCoro::Task<void> DesktopStartupPermissionRequester::requestStartupPermissions()
{
    // Makes the body a coroutine; without it the function would return no task.
    co_return;
}

const Provider<std::shared_ptr<AppStartupPermissionRequester>> appStartupPermissionRequesterProvider(
    "appStartupPermissionRequesterProvider", [](Ref &) -> std::shared_ptr<AppStartupPermissionRequester> {
        // One constant implementation for the process.
        static const auto requester = std::make_shared<DesktopStartupPermissionRequester>();
        return requester;
    });
