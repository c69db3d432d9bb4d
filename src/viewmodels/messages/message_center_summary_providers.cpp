#include "viewmodels/messages/message_center_summary_providers.h"

#include "api/notification/notification_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "stores/groups/group_governance_change.h"

namespace {

// Holds the controller for the life of the container, so that a rebuild of the summary provider keeps it.
const Provider<std::shared_ptr<MessageCenterSummaryController>> messageCenterSummaryControllerHolderProvider(
    "messageCenterSummaryControllerHolderProvider", [](Ref &ref) {
        // A refresh may finish after the container is gone (a refresh nobody waits for): its key is then the
        // signed-out one, so the answer is dropped and nothing else is read.
        const Ref self = ref;
        auto controller = std::make_shared<MessageCenterSummaryController>(
            [self] { return self.mounted() ? self.read(messageCenterSessionKeyProvider) : MessageCenterSessionKey {}; },
            [self] { return self.read(notificationRepositoryProvider); });
        // A group's management changed: its notice count is among the counts, so they load again.
        ref.read(entityChangeBusProvider)->subscribe(controller.get(), [self](const EntityChange &change) {
            if (GroupGovernanceChange::matches(change) && self.mounted())
                self.invalidate(messageCenterSummaryProvider);
        });
        return controller;
    });

void startSilentSummaryRefresh(const std::shared_ptr<MessageCenterSummaryController> &controller)
{
    auto refreshing = controller->refreshSilently();
    fireAndForget(std::move(refreshing));
}

} // namespace

const Provider<MessageCenterSessionKey> messageCenterSessionKeyProvider(
    "messageCenterSessionKeyProvider", [](Ref &ref) {
        return ref.watch(select(sessionStoreProvider, &MessageCenterSessionKey::of));
    });

const NotifierProvider<MessageCenterSummaryController> messageCenterSummaryProvider(
    "messageCenterSummaryProvider", [](Ref &ref) {
        const std::shared_ptr<MessageCenterSummaryController> controller
            = ref.read(messageCenterSummaryControllerHolderProvider);
        const MessageCenterSessionKey key = ref.watch(messageCenterSessionKeyProvider);
        // A new repository (a new session identity) loads again as well.
        (void)ref.watch(notificationRepositoryProvider);
        controller->load(key);
        return controller;
    });

const Provider<std::optional<MessageCenterSummary>> visibleMessageCenterSummaryProvider(
    "visibleMessageCenterSummaryProvider", [](Ref &ref) -> std::optional<MessageCenterSummary> {
        const MessageCenterSessionKey key = ref.watch(messageCenterSessionKeyProvider);
        const AsyncValue<MessageCenterSummary> state = ref.watch(messageCenterSummaryProvider);
        const std::shared_ptr<MessageCenterSummaryController> controller
            = ref.read(messageCenterSummaryProvider.notifier());
        if (!controller->isLoadedFor(key) || !state.hasValue())
            return std::nullopt;
        return state.value();
    });

void refreshMessageCenterSummary(const Ref &ref)
{
    startSilentSummaryRefresh(ref.read(messageCenterSummaryProvider.notifier()));
}

void refreshMessageCenterSummary(ProviderContainer &container)
{
    startSilentSummaryRefresh(container.read(messageCenterSummaryProvider.notifier()));
}
