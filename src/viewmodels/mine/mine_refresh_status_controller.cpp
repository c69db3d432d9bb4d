/*
 * Publishes each step of a refresh as one complete status value, so the running flag and the
 * failure text change together; starting or succeeding clears an earlier text.
 */
#include "viewmodels/mine/mine_refresh_status_controller.h"

MineRefreshStatusController::MineRefreshStatusController(QObject *parent)
    : StateHolder<MineRefreshStatus>(MineRefreshStatus {}, parent)
{
}

void MineRefreshStatusController::build()
{
    setState(MineRefreshStatus {});
}

void MineRefreshStatusController::start()
{
    setState(MineRefreshStatus { .isRefreshing = true, .failureMessage = std::nullopt });
}

void MineRefreshStatusController::succeed()
{
    setState(MineRefreshStatus {});
}

void MineRefreshStatusController::finish()
{
    // Reads the message from the present state before replacing it, so only the running flag
    // changes.
    setState(MineRefreshStatus { .isRefreshing = false, .failureMessage = state().failureMessage });
}

void MineRefreshStatusController::fail()
{
    setState(MineRefreshStatus { .isRefreshing = false, .failureMessage = QString::fromUtf16(kRefreshFailed) });
}
