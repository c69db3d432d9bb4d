#pragma once

#include "providers/state_holder.h"

// Whether the app counts as in the foreground for preference synchronisation: the connection controller sets
// it false when it pauses recovery in the background and true when it recovers in the foreground.
class ImNotificationPreferenceForeground final : public StateHolder<bool> {
    Q_OBJECT

public:
    ImNotificationPreferenceForeground();

    void set(bool foreground) { setState(foreground); }
};
