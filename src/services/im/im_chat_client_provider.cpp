#include "services/im/im_connection_providers.h"

#include "async/fire_and_forget.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/tencent_im_chat_client.h"
#include "stores/groups/group_capture_providers.h"

namespace {

// Keeps the client alive until its dispose has run to the end.
QCoro::Task<void> disposeImChatClient(std::shared_ptr<TencentImChatClient> client)
{
    auto disposing = client->dispose();
    co_await std::move(disposing);
}

} // namespace

const Provider<std::shared_ptr<ImChatClient>> imChatClientProvider(
    "imChatClientProvider", [](Ref &ref) -> std::shared_ptr<ImChatClient> {
        const std::shared_ptr<ImSdk> sdk = ref.watch(imSdkProvider);
        std::shared_ptr<GroupCaptureTrustStore> trustStore = ref.read(groupCaptureTrustStoreProvider);
        // The client points into the SDK: whoever still holds the client keeps the SDK alive.
        const std::shared_ptr<TencentImChatClient> client(
            new TencentImChatClient(*sdk, std::move(trustStore), *ref.read(imConnectionClockProvider)),
            [sdk](TencentImChatClient *held) { delete held; });
        client->attachReadCache(ref.read(chatReadCacheProvider));
        ref.onDispose([client] { fireAndForget(disposeImChatClient(client)); });
        return client;
    });
