/*
 * Builds the push preference controller and the object that syncs it to the messaging client, each
 * when its provider is created, and reduces the controller's async state to the bare preference.
 */
#include "stores/mine/push_quiet_hours_providers.h"

#include "stores/changes/stale_change.h"
#include "stores/mine/im_push_quiet_hours_sync.h"

const NotifierProvider<PushQuietHoursController> pushQuietHoursProvider
    = NotifierProvider<PushQuietHoursController>::autoDispose("pushQuietHoursProvider", [](Ref &ref) {
          StaleChange::reloadOn(ref, kPushQuietHoursKind);
          auto controller = std::make_shared<PushQuietHoursController>();
          controller->build(ref);
          return controller;
      });

const Provider<std::shared_ptr<PushQuietHoursSync>> pushQuietHoursSyncProvider(
    "pushQuietHoursSyncProvider", [](Ref &ref) -> std::shared_ptr<PushQuietHoursSync> {
        return std::make_shared<ImPushQuietHoursSync>(ref);
    });

std::optional<PushPreference> loadedPushPreference(const AsyncValue<PushQuietHoursState> &state)
{
    // Loading and error are tested before the value, so a value held beside either one still
    // counts as none.
    if (state.isLoading() || state.hasError() || !state.hasValue())
        return std::nullopt;
    return state.value().preference;
}
