#pragma once

#include "providers/state_holder.h"

// Whether the app is in the foreground for presence: true until the lifecycle says otherwise, then true
// on every return to the foreground and false when it goes to the background. Losing focus to another
// program is not the background.
class ImPresenceForeground final : public StateHolder<bool> {
    Q_OBJECT

public:
    // Follows AppForeground when a GUI application runs; starts true without one.
    ImPresenceForeground();

    void setForeground(bool foreground);
};
