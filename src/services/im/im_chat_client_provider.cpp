#include "services/im/im_connection_providers.h"

#include "services/im/im_chat_client.h"

// The chat client over imSdkProvider's SDK. Until the SDK-backed client lands the provider gives none, and the
// connection controller stays disconnected.
const Provider<std::shared_ptr<ImChatClient>> imChatClientProvider(
    "imChatClientProvider", [](Ref &) { return std::shared_ptr<ImChatClient>(); });
