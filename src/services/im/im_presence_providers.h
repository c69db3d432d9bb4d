#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/im/im_peer_presence.h"
#include "services/im/im_presence_foreground.h"

#include <QString>

#include <memory>

class ImPresenceLane;
class PresenceScope;

// One peer's presence while something watches it: `watch(imPeerPresenceProvider(peerId))` gives the
// ImUserPresence and follows it; a widget follows it with container.listen(context, ..., true).
// Unknown without a signed-in user, a connected chat connection, the foreground or a peer id; otherwise
// the service is asked once and its pushes are followed until the last watcher goes.
extern const NotifierProviderFamily<ImPeerPresence, QString> imPeerPresenceProvider;

// True while the app is in the foreground (losing focus is not the background).
extern const NotifierProvider<ImPresenceForeground> imPresenceForegroundProvider;

// The container's one scope and one lane, kept for its whole life. Their timers run on
// imConnectionClockProvider's clock.
extern const Provider<std::shared_ptr<PresenceScope>> presenceScopeProvider;
extern const Provider<std::shared_ptr<ImPresenceLane>> presenceLaneProvider;
