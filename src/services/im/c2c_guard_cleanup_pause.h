#pragma once

#include "providers/state_holder.h"

// Whether the message center holds back the local clean-up of ended one-to-one conversations. Starts false for the
// process; only read in this build.
class C2cGuardCleanupPause final : public StateHolder<bool> {
    Q_OBJECT

public:
    C2cGuardCleanupPause() = default;

    [[nodiscard]] bool isPaused() const { return state(); }
    void setPaused(bool paused) { setState(paused); }
};
