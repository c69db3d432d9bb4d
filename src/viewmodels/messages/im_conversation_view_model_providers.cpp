#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include "async/fire_and_forget.h"
#include "async/ignoring_failure.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/im/c2c_guard_lifecycle.h"
#include "services/im/im_connection_providers.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/messages/c2c_guard_providers.h"

namespace {

constexpr QStringView kImConvEntryHomeStep = u"entry_home";

QCoro::Task<void> imConvAwaitFirstLoad(ProviderContainer *container)
{
    try {
        auto loading = container->future(imConversationsProvider);
        co_await std::move(loading);
    } catch (...) {
        // a failed first load still lets the caller go on
    }
}

QCoro::Task<void> imConvReloadFriends(ProviderContainer *container)
{
    StaleChange::publish(*container->read(entityChangeBusProvider), kFriendListKind);
    auto loading = container->future(friendsProvider);
    co_await std::move(loading);
}

// `gone` turns true once the providers' container is being destroyed: a wait that ends then must not touch it.
QCoro::Task<void> imConvSynchronizeGuards(ProviderContainer *container, std::shared_ptr<const bool> gone)
{
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    auto waiting = imConvAwaitFirstLoad(container);
    co_await std::move(waiting);
    if (*gone || container->read(sessionIdentityProvider) != identity)
        co_return;
    const std::shared_ptr<ImConversationsController> controller = container->read(imConversationsProvider.notifier());
    auto syncing = controller->synchronizeGuards();
    co_await std::move(syncing);
}

QCoro::Task<FriendRelationshipSyncResult> imConvSynchronizeRelationship(
    ProviderContainer *container, std::shared_ptr<const bool> gone, bool reconcileLocalTermination)
{
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const C2cGuardSynchronize guardSync = container->read(c2cGuardSynchronizeProvider);
    try {
        if (reconcileLocalTermination) {
            const std::shared_ptr<ImConversationsController> controller
                = container->read(imConversationsProvider.notifier());
            auto reconciling = controller->reconcileLocalTermination(guardSync);
            co_await std::move(reconciling);
        } else {
            auto syncing = guardSync();
            co_await std::move(syncing);
        }
    } catch (...) {
        // the friend list and the conversation list still follow
    }
    if (*gone || container->read(sessionIdentityProvider) != identity)
        co_return FriendRelationshipSyncResult { false };
    try {
        auto friends = imConvReloadFriends(container);
        co_await std::move(friends);
    } catch (...) {
        co_return FriendRelationshipSyncResult { false };
    }
    if (*gone || container->read(sessionIdentityProvider) != identity)
        co_return FriendRelationshipSyncResult { false };
    const std::shared_ptr<ImConversationsController> controller = container->read(imConversationsProvider.notifier());
    fireAndForget(controller->refresh());
    co_return FriendRelationshipSyncResult { true };
}

// The guard refresh of one lifecycle run; `disposed` turns true when the lifecycle's identity is over. `reconcile`
// reads the guards again from the first page and redoes every clean-up.
QCoro::Task<void> imConvLifecycleRun(ProviderContainer *container, std::shared_ptr<bool> disposed, bool reconcile)
{
    auto waiting = imConvAwaitFirstLoad(container);
    co_await std::move(waiting);
    if (*disposed)
        co_return;
    const std::shared_ptr<ImConversationsController> controller = container->read(imConversationsProvider.notifier());
    controller->refreshLocalState();
    // Side by side: both are started before either is awaited.
    auto guards = ignoringFailure(controller->synchronizeGuards(reconcile));
    auto memberships = ignoringFailure(controller->synchronizeGroupMemberships());
    co_await std::move(guards);
    co_await std::move(memberships);
    if (*disposed)
        co_return;
    auto friends = ignoringFailure(imConvReloadFriends(container));
    co_await std::move(friends);
    if (*disposed)
        co_return;
    auto refreshing = controller->refresh();
    co_await std::move(refreshing);
}

} // namespace

const NotifierProvider<ImConversationsController> imConversationsProvider("imConversationsProvider", [](Ref &ref) {
    (void)ref.watch(sessionIdentityProvider);
    auto controller = std::make_shared<ImConversationsController>(ref, ref.watch(imChatClientProvider));
    controller->build();
    return controller;
});

const NotifierProvider<DisplayedImConversations> displayedImConversationsHolderProvider(
    "displayedImConversationsHolderProvider", [](Ref &ref) { return std::make_shared<DisplayedImConversations>(ref); });

// A plain value over the holder's, so that a test can put a list of its own in its place.
const Provider<AsyncValue<ImConversationList>> displayedImConversationsProvider(
    "displayedImConversationsProvider", [](Ref &ref) { return ref.watch(displayedImConversationsHolderProvider); });

const Provider<C2cGuardSynchronize> c2cGuardSynchronizeProvider("c2cGuardSynchronizeProvider", [](Ref &ref) {
    ProviderContainer *container = &ref.container();
    auto gone = std::make_shared<bool>(false);
    ref.onDispose([gone] { *gone = true; });
    return C2cGuardSynchronize([container, gone] { return imConvSynchronizeGuards(container, gone); });
});

const Provider<FriendRelationshipSynchronize> friendRelationshipSynchronizeProvider(
    "friendRelationshipSynchronizeProvider", [](Ref &ref) {
        ProviderContainer *container = &ref.container();
        auto gone = std::make_shared<bool>(false);
        ref.onDispose([gone] { *gone = true; });
        return FriendRelationshipSynchronize { [container, gone](bool reconcileLocalTermination) {
            return imConvSynchronizeRelationship(container, gone, reconcileLocalTermination);
        } };
    });

const Provider<std::shared_ptr<C2cGuardLifecycle>> c2cGuardLifecycleProvider("c2cGuardLifecycleProvider", [](Ref &ref) {
    (void)ref.watch(sessionIdentityProvider);
    ProviderContainer *container = &ref.container();
    const bool authenticated = ref.read(sessionStoreProvider).isAuthenticated();
    auto disposed = std::make_shared<bool>(false);
    // The session's first run reads on from the stored cursor, as the list's first load has just done: a start
    // neither reads every guard page again nor redoes the clean-ups the stored snapshot has finished. Returns to
    // the foreground reconcile.
    auto runs = std::make_shared<int>(0);
    auto lifecycle = std::make_shared<C2cGuardLifecycle>(
        [container, authenticated] {
            return authenticated && container->read(sessionStoreProvider).nextStep == kImConvEntryHomeStep.toString();
        },
        [container, disposed, runs] { return imConvLifecycleRun(container, disposed, (*runs)++ > 0); });
    const std::weak_ptr<C2cGuardLifecycle> weak = lifecycle;
    ref.onDispose([weak, disposed] {
        *disposed = true;
        if (const auto held = weak.lock())
            held->dispose();
    });
    return lifecycle;
});
