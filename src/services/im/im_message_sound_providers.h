#pragma once

#include "providers/provider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AlertSound;
class Clock;
class ImMessageSoundPlayer;

// The clock of the sound decisions (quiet hours, the 10 s reload spacing, the 1 s social spacing).
extern const Provider<Clock *> imMessageSoundClockProvider;
// Whether sounds may play; the desktop answers yes at once.
extern const Provider<std::function<QCoro::Task<bool>()>> imMessageSoundPermissionProvider;
// The bundled alert sound of this platform; tests put a recording double in its place.
extern const Provider<std::shared_ptr<AlertSound>> imMessageAlertSoundProvider;
// The player; disposing the provider disposes the player, ignoring failures.
extern const Provider<std::shared_ptr<ImMessageSoundPlayer>> imMessageSoundPlayerProvider;
