/*
 * Builds the store of ended group conversations for the current session identity and gives it its
 * collaborators. The chat client is watched, so a new client also builds a new store, while the
 * repository and the identity are looked up through the container at each call.
 */
#include "stores/groups/group_access_providers.h"

#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "models/im/im_conversation_key.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_connection_providers.h"
#include "services/offline/primary_page_cache.h"
#include "services/offline/primary_page_cache_providers.h"

namespace {

// Both caches are built switched off on this desktop; this runs only when the page cache is on and bound.
void groupAccessForgetCachedGroup(ProviderContainer *container, const QString &imGroupId)
{
    const std::shared_ptr<PrimaryPageCache> pageCache = container->read(primaryPageCacheProvider.notifier());
    if (!pageCache || !pageCache->isActive() || container->read(sessionTerminationBarrierProvider))
        return;
    // Both removals are started without being awaited and their errors are dropped, so ending
    // access neither waits for a cache nor fails with it.
    fireAndForget(pageCache->revokeReadGate(QStringLiteral("group.history.") + imGroupId), [](std::exception_ptr) {});
    if (const std::shared_ptr<ChatReadCache> readCache = container->read(chatReadCacheProvider))
        fireAndForget(readCache->clear(ImConversationKey::group(imGroupId)), [](std::exception_ptr) {});
}

} // namespace

const NotifierProvider<GroupAccessStore> groupAccessProvider("groupAccessProvider", [](Ref &ref) {
    (void)ref.watch(sessionIdentityProvider);
    ProviderContainer *container = &ref.container();
    GroupAccessStoreDependencies dependencies;
    dependencies.chatClient = ref.watch(imChatClientProvider);
    dependencies.repository = [container] { return container->read(chatGroupRepositoryProvider); };
    // This has to be a fresh read: the store compares it with the identity a check started under,
    // and a captured value would never differ.
    dependencies.sessionIdentity = [container] { return container->read(sessionIdentityProvider); };
    dependencies.forgetCachedGroup = [container](const QString &id) { groupAccessForgetCachedGroup(container, id); };
    auto store = std::make_shared<GroupAccessStore>(std::move(dependencies));
    // Weak, so that the dispose callback does not itself keep the store alive.
    const std::weak_ptr<GroupAccessStore> weak = store;
    ref.onDispose([weak] {
        if (const auto held = weak.lock())
            held->dispose();
    });
    return store;
});
