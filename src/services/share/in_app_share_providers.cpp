/*
 * Assembles the share sender from the session identity, the chat repositories and the chat client.
 * The operations capture the container and look up what they need when called, so each step of a
 * send uses the instance current at that moment. A message that ends as sent is also put on the
 * stream of the identity it was sent under. The stream and the sender both watch the identity, so
 * a change replaces the two together.
 */
#include "services/share/in_app_share_providers.h"

#include "api/chat/group_companion_repository_providers.h"
#include "api/chat/group_send_authorization_repository.h"
#include "api/im/c2c_repository_providers.h"
#include "api/im/c2c_send_authorization_repository.h"
#include "models/im/im_message.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "services/share/in_app_share_sender.h"

const Provider<std::shared_ptr<Broadcast<ImMessage>>> inAppShareSentMessagesProvider(
    "inAppShareSentMessagesProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<Broadcast<ImMessage>>();
    });

const Provider<std::shared_ptr<InAppShareSender>> inAppShareSenderProvider("inAppShareSenderProvider", [](Ref &ref) {
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const std::shared_ptr<Broadcast<ImMessage>> sent = ref.watch(inAppShareSentMessagesProvider);
    // Shared with the send operation: the disposer sets it to false, and a send that was waiting
    // meanwhile sees this when it resumes.
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    // The container outlives every provider value; a send may outlast this build.
    ProviderContainer *container = &ref.container();

    InAppShareSender::Operations operations;
    operations.ensureConnected = [container]() -> QCoro::Task<void> {
        // Held in a local so that the controller survives the wait even if its provider is
        // replaced.
        const std::shared_ptr<ImConnectionController> connection = container->read(imConnectionStateProvider.notifier());
        auto connecting = connection->ensureConnected();
        co_await std::move(connecting);
    };
    operations.canSendTo = [container](QString imUserId) -> QCoro::Task<bool> {
        const auto repository = container->read(c2cSendAuthorizationRepositoryProvider);
        auto asking = repository->canSendTo(std::move(imUserId));
        co_return co_await std::move(asking);
    };
    operations.readReceiptsEnabled = [container](qint64 groupId, QString imGroupId) -> QCoro::Task<bool> {
        const auto repository = container->read(groupSendAuthorizationRepositoryProvider);
        auto reading = repository->readReceiptsEnabled(groupId, std::move(imGroupId));
        co_return co_await std::move(reading);
    };
    operations.recordReadReceipts = [container](QString imGroupId, bool enabled) {
        container->read(imChatClientProvider)->setGroupReadReceiptsEnabled(std::move(imGroupId), enabled);
    };
    // A weak reference, so a pending send does not keep a replaced stream alive; lock() then gives
    // null and nothing is published.
    std::weak_ptr<Broadcast<ImMessage>> stream = sent;
    operations.sendTrackedText = [container, alive, identity, stream](ImConversationKey key, QString text,
                                     ImMediaSendUpdateCallback onUpdate, ImSendOptions options) -> QCoro::Task<ImMessage> {
        const std::shared_ptr<ImChatClient> client = container->read(imChatClientProvider);
        auto sending = client->sendTrackedText(std::move(key), std::move(text), std::move(onUpdate), std::move(options));
        ImMessage message = co_await std::move(sending);
        // The session can change during the wait, so the identity captured at build time is
        // compared with the current one. If another user has signed in by then, the message still
        // goes back to the caller but does not appear on a stream. The same holds for a message in
        // any state other than Sent.
        if (*alive && container->read(sessionIdentityProvider) == identity
            && message.deliveryState == ImMessageDeliveryState::Sent) {
            if (const auto published = stream.lock())
                published->emit(message);
        }
        co_return message;
    };
    return std::make_shared<InAppShareSender>(std::move(operations));
});
