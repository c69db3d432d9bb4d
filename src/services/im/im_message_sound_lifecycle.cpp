/*
 * Turns the application's foreground signals into a boolean state, which the sound coordinator
 * reads and listens to.
 */
#include "services/im/im_message_sound_lifecycle.h"

#include "platform/lifecycle/app_foreground.h"

// Starts from the present situation, since the signals tell only of later changes.
ImMessageSoundLifecycle::ImMessageSoundLifecycle(AppForeground &foreground)
    : StateHolder<bool>(foreground.isInForeground())
{
    connect(&foreground, &AppForeground::resumed, this, [this] { setState(true); });
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { setState(false); });
}

const NotifierProvider<ImMessageSoundLifecycle> imMessageSoundLifecycleProvider("imMessageSoundLifecycleProvider",
    [](Ref &) { return std::make_shared<ImMessageSoundLifecycle>(AppForeground::instance()); });
