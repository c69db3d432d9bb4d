#pragma once

#include "providers/broadcast.h"
#include "providers/provider.h"

#include <memory>

class InAppShareSender;
struct ImMessage;

// The messages that in-app sharing sent and the chat service reported as sent; the open conversation screen
// shows them at once. A new stream for every session identity.
extern const Provider<std::shared_ptr<Broadcast<ImMessage>>> inAppShareSentMessagesProvider;
// One sender per session identity; its operations read the current repositories and chat client at call time.
extern const Provider<std::shared_ptr<InAppShareSender>> inAppShareSenderProvider;
