#include "services/im/im_connection_providers.h"

#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "utils/clock.h"

using namespace std::chrono_literals;

const Provider<std::chrono::milliseconds> imConnectionWaitTimeoutProvider(
    "imConnectionWaitTimeoutProvider", [](Ref &) { return std::chrono::milliseconds(20s); });

const Provider<Clock *> imConnectionClockProvider("imConnectionClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::shared_ptr<LocalImService>> localImServiceProvider("localImServiceProvider", [](Ref &ref) {
    return std::make_shared<LocalImService>(*ref.read(imConnectionClockProvider));
});

const Provider<std::shared_ptr<ImSdk>> imSdkProvider("imSdkProvider", [](Ref &ref) -> std::shared_ptr<ImSdk> {
    const std::shared_ptr<LocalImService> service = ref.watch(localImServiceProvider);
    // The SDK points into the service: keep the service alive as long as the SDK.
    return std::shared_ptr<LocalImSdk>(new LocalImSdk(*service, *ref.read(imConnectionClockProvider)),
        [service](LocalImSdk *sdk) { delete sdk; });
});

const NotifierProvider<ImPushRecipient> imPushRecipientProvider(
    "imPushRecipientProvider", [](Ref &) { return std::make_shared<ImPushRecipient>(); });

const NotifierProvider<ImConnectionController> imConnectionStateProvider("imConnectionStateProvider",
    [](Ref &ref) { return std::make_shared<ImConnectionController>(ref); });
