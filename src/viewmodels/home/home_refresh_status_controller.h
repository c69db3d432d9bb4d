#pragma once

#include "providers/state_holder.h"
#include "viewmodels/home/home_refresh_status.h"

// Holds the home tab's refresh indicator. The provider builds a new one (idle) whenever the home session key
// changes.
class HomeRefreshStatusController final : public StateHolder<HomeRefreshStatus> {
    Q_OBJECT

public:
    HomeRefreshStatusController() = default;

    // Refreshing without a notice; the retaining flag is set when asked, else kept.
    void start(bool retainingPreviousCategory = false);
    void succeed();
    // Not refreshing, with the notice; the retaining flag is kept.
    void fail(const QString &message);
    // Not refreshing; the notice is kept and the retaining flag cleared.
    void finish();
};
