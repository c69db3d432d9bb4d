#include "services/im/im_connection_providers.h"

#include "config/app_config.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "platform/im/remote_im_sdk.h"
#include "services/im/im_connection_timer.h"
#include "stores/messages/chat_connection_state_source.h"
#include "utils/clock.h"

using namespace std::chrono_literals;

const Provider<std::chrono::milliseconds> imConnectionWaitTimeoutProvider(
    "imConnectionWaitTimeoutProvider", [](Ref &) { return std::chrono::milliseconds(20s); });

const Provider<std::vector<std::chrono::milliseconds>> imConnectionRetryDelaysProvider(
    "imConnectionRetryDelaysProvider", [](Ref &) { return imConnectionTimer::retryDelays(); });

const Provider<Clock *> imConnectionClockProvider("imConnectionClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::shared_ptr<LocalImService>> localImServiceProvider("localImServiceProvider", [](Ref &ref) {
    auto service = std::make_shared<LocalImService>(*ref.read(imConnectionClockProvider));
    service->setOpenEnrolment(true);
    return service;
});

const Provider<std::shared_ptr<ImSdk>> imSdkProvider("imSdkProvider", [](Ref &ref) -> std::shared_ptr<ImSdk> {
    // A build with a chat endpoint talks to that service; without one, to the process's own.
    if (const QString endpoint = AppConfig::current().imEndpoint; !endpoint.isEmpty())
        return std::make_shared<RemoteImSdk>(QUrl(endpoint));
    const std::shared_ptr<LocalImService> service = ref.watch(localImServiceProvider);
    // The SDK points into the service: keep the service alive as long as the SDK.
    return std::shared_ptr<LocalImSdk>(new LocalImSdk(*service, *ref.read(imConnectionClockProvider)),
        [service](LocalImSdk *sdk) { delete sdk; });
});

const NotifierProvider<ImPushRecipient> imPushRecipientProvider(
    "imPushRecipientProvider", [](Ref &) { return std::make_shared<ImPushRecipient>(); });

const NotifierProvider<ImConnectionController> imConnectionStateProvider("imConnectionStateProvider",
    [](Ref &ref) { return std::make_shared<ImConnectionController>(ref); });

// The connection's state for the notification preference synchroniser, which does not include the controller.
const Provider<ImConnectionState> imPreferenceSyncConnectionStateProvider(
    "imPreferenceSyncConnectionStateProvider", [](Ref &ref) { return ref.watch(imConnectionStateProvider); });
