#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

class AppForeground;

// True while the application is in the foreground. On the desktop that means one of its windows can be seen:
// clicking into another program is not leaving (see AppForeground).
class ImMessageSoundLifecycle final : public StateHolder<bool> {
    Q_OBJECT

public:
    explicit ImMessageSoundLifecycle(AppForeground &foreground);

    // Tests move it by hand.
    void setForeground(bool foreground) { setState(foreground); }
};

// Lives as long as the container.
extern const NotifierProvider<ImMessageSoundLifecycle> imMessageSoundLifecycleProvider;
