/*
 * Defines the provider that hands out the bookmark group repository as its interface type, built
 * on the network client it watches through ref.
 */
#include "api/bookmark/bookmark_group_repository_providers.h"

#include "api/bookmark/network_bookmark_group_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<BookmarkGroupRepository>> bookmarkGroupRepositoryProvider(
    "bookmarkGroupRepositoryProvider", [](Ref &ref) -> std::shared_ptr<BookmarkGroupRepository> {
        return std::make_shared<NetworkBookmarkGroupRepository>(ref.watch(networkClientProvider));
    });
