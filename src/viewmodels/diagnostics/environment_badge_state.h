#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/common/screen_state_holder.h"

// Whether the hidden environment badge shows: off when the process starts, on after five quick taps on the
// diagnostics trigger, off again from the diagnostics dialog. Not tied to the session, never persisted.
class EnvironmentBadgeState final : public ScreenStateHolder<bool> {
    Q_OBJECT

public:
    EnvironmentBadgeState()
        : ScreenStateHolder(false)
    {
    }

    [[nodiscard]] bool isShown() const { return state(); }
    void enable() { setState(true); }
    void hide() { setState(false); }

protected:
    // The badge only shows and hides: it runs no action that could fail.
    void showActionError(const QString &) override {}
};

extern const NotifierProvider<EnvironmentBadgeState> environmentBadgeProvider;
