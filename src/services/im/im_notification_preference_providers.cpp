/*
 * Wires up the shared objects of preference synchronisation. The synchroniser receives a Ref and
 * looks the others up through it when it needs them, so none of them is handed over at
 * construction.
 */
#include "services/im/im_notification_preference_providers.h"

#include "platform/session/session_providers.h"
#include "services/im/im_notification_preference_diagnostics.h"
#include "services/im/im_notification_preference_synchronizer.h"

const Provider<std::shared_ptr<ImNotificationPreferenceSynchronizer>> imNotificationPreferenceSynchronizerProvider(
    "imNotificationPreferenceSynchronizerProvider", [](Ref &ref) {
        auto synchronizer = std::make_shared<ImNotificationPreferenceSynchronizer>(ref);
        // The callback holds its own shared_ptr, so the synchroniser is still alive when disposal
        // reaches it.
        ref.onDispose([synchronizer] { synchronizer->dispose(); });
        return synchronizer;
    });

const NotifierProvider<ImNotificationPreferenceForeground> imNotificationPreferenceForegroundProvider(
    "imNotificationPreferenceForegroundProvider",
    [](Ref &) { return std::make_shared<ImNotificationPreferenceForeground>(); });

// The identity's value is not used; watching it is what replaces the notifier, and so empties the
// set, when the session changes.
const NotifierProvider<ImNotificationPreferencePending> imNotificationPreferencePendingProvider(
    "imNotificationPreferencePendingProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<ImNotificationPreferencePending>();
    });

const Provider<std::shared_ptr<ImNotificationPreferenceDiagnostics>> imNotificationPreferenceDiagnosticsProvider(
    "imNotificationPreferenceDiagnosticsProvider", [](Ref &) {
        return std::make_shared<ImNotificationPreferenceDiagnostics>(ImNotificationPreferenceDiagnostics::logSink());
    });
