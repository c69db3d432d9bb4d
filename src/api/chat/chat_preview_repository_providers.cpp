/*
 * Builds the two preview repositories, for web pages and for share links, on the watched network
 * client, so that both are rebuilt when it is replaced.
 */
#include "api/chat/chat_preview_repository_providers.h"

#include "api/chat/network_chat_share_preview_repository.h"
#include "api/chat/network_web_page_preview_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<WebPagePreviewRepository>> webPagePreviewRepositoryProvider(
    "webPagePreviewRepositoryProvider", [](Ref &ref) -> std::shared_ptr<WebPagePreviewRepository> {
        return std::make_shared<NetworkWebPagePreviewRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<ChatSharePreviewRepository>> chatSharePreviewRepositoryProvider(
    "chatSharePreviewRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ChatSharePreviewRepository> {
        // The base URL is taken from the same client instance that is passed on, so the two cannot
        // come from different builds.
        const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
        return std::make_shared<NetworkChatSharePreviewRepository>(client, client->apiBaseUrl());
    });
