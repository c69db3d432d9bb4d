#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/im/im_notification_preference_foreground.h"
#include "services/im/im_notification_preference_pending.h"

#include <memory>

class ImNotificationPreferenceDiagnostics;
class ImNotificationPreferenceSynchronizer;

// One synchroniser per container; disposing the provider disposes it.
extern const Provider<std::shared_ptr<ImNotificationPreferenceSynchronizer>>
    imNotificationPreferenceSynchronizerProvider;
// Initially true; the connection controller moves it with the app's background and foreground.
extern const NotifierProvider<ImNotificationPreferenceForeground> imNotificationPreferenceForegroundProvider;
// The keys still waiting for synchronisation; empty again for every session identity.
extern const NotifierProvider<ImNotificationPreferencePending> imNotificationPreferencePendingProvider;
// Writes each phase as one JSON text to the log "im.preference_sync".
extern const Provider<std::shared_ptr<ImNotificationPreferenceDiagnostics>> imNotificationPreferenceDiagnosticsProvider;
