#pragma once

#include "providers/provider.h"

#include <memory>

class NotificationPreferenceRepository;
class NotificationPreferencesRepository;
class PushPreferenceRepository;

// Rebuilt when the session's user id or generation changes.
extern const Provider<std::shared_ptr<PushPreferenceRepository>> pushPreferenceRepositoryProvider;
extern const Provider<std::shared_ptr<NotificationPreferenceRepository>> notificationPreferenceRepositoryProvider;
// Built on the network client only; the sign-out sequence invalidates it.
extern const Provider<std::shared_ptr<NotificationPreferencesRepository>> notificationPreferencesRepositoryProvider;
