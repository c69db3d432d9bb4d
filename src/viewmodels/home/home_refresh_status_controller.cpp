/*
 * Builds a complete new status for the start of a load and for its possible ends, reading the old
 * one just for the notice or retaining flag that must outlast it.
 */
#include "viewmodels/home/home_refresh_status_controller.h"

void HomeRefreshStatusController::start(bool retainingPreviousCategory)
{
    setState(HomeRefreshStatus { true, std::nullopt, retainingPreviousCategory || state().retainingPreviousCategory });
}

void HomeRefreshStatusController::succeed()
{
    setState(HomeRefreshStatus {});
}

void HomeRefreshStatusController::fail(const QString &message)
{
    setState(HomeRefreshStatus { false, message, state().retainingPreviousCategory });
}

void HomeRefreshStatusController::finish()
{
    setState(HomeRefreshStatus { false, state().errorMessage, false });
}
