#pragma once

#include "providers/state_holder.h"

// Raised while a sign-out runs: the session store then refuses every write that could bring a session
// back (a late login answer, a token refresh). Only the store's beginTermination/finishTermination move it.
class SessionTerminationBarrier final : public StateHolder<bool> {
    Q_OBJECT

public:
    SessionTerminationBarrier();

    [[nodiscard]] bool isRaised() const { return state(); }
    void raise() { setState(true); }
    void lower() { setState(false); }
};
