#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_push_recipient.h"

#include <chrono>
#include <memory>
#include <vector>

class Clock;
class ImChatClient;
class ImSdk;
class LocalImService;

// The bound on every chat wait: ensureConnected, each login attempt and hard reset, the transport wait, each
// login-status query, the wait in disconnect and the foreground recovery. 20 seconds; tests and hosts override it.
extern const Provider<std::chrono::milliseconds> imConnectionWaitTimeoutProvider;
// The waits before the chat connection's five scheduled retries: 1, 3, 10, 30 and 60 seconds; a journey that lets
// them run out while its platform is down shortens them.
extern const Provider<std::vector<std::chrono::milliseconds>> imConnectionRetryDelaysProvider;
// The clock of the chat connection's timers and time checks; the system clock unless overridden.
extern const Provider<Clock *> imConnectionClockProvider;
// The process's in-memory chat service, standing in for the hosted one on this machine: one per container,
// and the app makes one container per process.
extern const Provider<std::shared_ptr<LocalImService>> localImServiceProvider;
// The chat SDK the chat client runs on: a client of localImServiceProvider's service. Tests override it.
extern const Provider<std::shared_ptr<ImSdk>> imSdkProvider;
// The one chat client of the process, with the chat read cache attached; disposed with the provider.
extern const Provider<std::shared_ptr<ImChatClient>> imChatClientProvider;
// The chat user id of the current chat login (none while nobody is logged in); lives for the process.
extern const NotifierProvider<ImPushRecipient> imPushRecipientProvider;
// The connection controller; its state is the connection state screens show and wait on.
extern const NotifierProvider<ImConnectionController> imConnectionStateProvider;
