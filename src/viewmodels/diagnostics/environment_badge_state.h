#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

// Whether the hidden environment badge shows: off when the process starts, on after five quick taps on the
// diagnostics trigger, off again from the diagnostics dialog. Not tied to the session, never persisted.
class EnvironmentBadgeState final : public StateHolder<bool> {
    Q_OBJECT

public:
    EnvironmentBadgeState() = default;

    [[nodiscard]] bool isShown() const { return state(); }
    void enable() { setState(true); }
    void hide() { setState(false); }
};

extern const NotifierProvider<EnvironmentBadgeState> environmentBadgeProvider;
