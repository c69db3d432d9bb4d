#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include "services/im/c2c_guard_lifecycle.h"
#include "services/im/im_connection_providers.h"

const NotifierProvider<ImConversationsController> imConversationsProvider(
    "imConversationsProvider", [](Ref &ref) {
        auto controller = std::make_shared<ImConversationsController>(ref, ref.watch(imChatClientProvider));
        controller->build();
        return controller;
    });

const Provider<AsyncValue<QList<ImConversation>>> displayedImConversationsProvider(
    "displayedImConversationsProvider", [](Ref &ref) { return ref.watch(imConversationsProvider); });

const Provider<C2cGuardSynchronize> c2cGuardSynchronizeProvider("c2cGuardSynchronizeProvider", [](Ref &) {
    return C2cGuardSynchronize([]() -> QCoro::Task<void> { co_return; });
});

const Provider<FriendRelationshipSynchronize> friendRelationshipSynchronizeProvider(
    "friendRelationshipSynchronizeProvider", [](Ref &) {
        return FriendRelationshipSynchronize { [](bool) -> QCoro::Task<FriendRelationshipSyncResult> {
            co_return FriendRelationshipSyncResult {};
        } };
    });

const Provider<std::shared_ptr<C2cGuardLifecycle>> c2cGuardLifecycleProvider(
    "c2cGuardLifecycleProvider", [](Ref &) { return std::shared_ptr<C2cGuardLifecycle>(); });
