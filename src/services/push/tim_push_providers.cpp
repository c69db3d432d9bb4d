#include "services/push/tim_push_providers.h"

#include "platform/push/native_tim_push_client.h"
#include "providers/ref.h"
#include "services/push/tim_push_cleanup.h"

const Provider<std::shared_ptr<TimPushClient>> timPushClientProvider("timPushClientProvider", [](Ref &ref) {
    std::shared_ptr<TimPushClient> client = createTimPushClient();
    ref.onDispose([client] { client->dispose(); });
    return client;
});

const Provider<std::shared_ptr<TimPushCleanup>> timPushCleanupProvider("timPushCleanupProvider",
    [](Ref &ref) { return std::make_shared<TimPushCleanup>(ref.watch(timPushClientProvider)); });
