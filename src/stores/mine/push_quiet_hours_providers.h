#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/mine/push_quiet_hours_controller.h"

#include <memory>

class PushQuietHoursSync;

// The one source of the user's quiet hours and push switches: the settings screens read and change it, the
// message-sound coordinator keeps it alive while signed in, and the alert policies read it.
// Its stale change (a forced read after a failure) builds it again.
extern const NotifierProvider<PushQuietHoursController> pushQuietHoursProvider;
inline const QString kPushQuietHoursKind = QStringLiteral("push_quiet_hours");
extern const Provider<std::shared_ptr<PushQuietHoursSync>> pushQuietHoursSyncProvider;

// The preference an alert may rely on: a loaded state without error, else none.
[[nodiscard]] std::optional<PushPreference> loadedPushPreference(const AsyncValue<PushQuietHoursState> &state);
