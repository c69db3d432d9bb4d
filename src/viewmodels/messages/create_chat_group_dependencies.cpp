// What the container gives the screen that creates a group: its repository, the chat connection, the draft, the
// people it knows and the caches a created group refreshes.
#include "viewmodels/messages/create_chat_group_view_model.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/chat_group_creation_draft_controller.h"
#include "stores/groups/chat_group_creation_draft_providers.h"
#include "stores/groups/group_override_providers.h"
#include "viewmodels/messages/create_chat_group_bootstrap_providers.h"

#include <stdexcept>

// The closures keep a plain pointer to the container, which must outlive them. They read their
// providers when called rather than now, so a later session, draft or repository is picked up.
CreateChatGroupViewModel::Dependencies CreateChatGroupViewModel::dependenciesFrom(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies deps;
    // No value means signed out; otherwise the number tells one signed-in session from another.
    deps.sessionGeneration = [providers]() -> std::optional<qint64> {
        const SessionState session = providers->read(sessionStoreProvider);
        return session.isAuthenticated() ? std::optional(session.generation) : std::nullopt;
    };
    deps.sessionUserId = [providers] { return providers->read(sessionIdentityProvider).userId.value_or(QString()); };
    // A borrowed pointer: the provider keeps the controller, so callers must not delete it or
    // count on it after the provider lets go.
    deps.draft = [providers] { return providers->read(chatGroupCreationDraftProvider.notifier()).get(); };
    deps.repository = [providers] { return providers->read(chatGroupRepositoryProvider); };
    deps.chat = [providers] { return providers->read(imChatClientProvider); };
    deps.ensureConnected = [providers]() -> QCoro::Task<void> {
        // The shared pointer lives in the coroutine and keeps the controller alive until
        // connecting has finished.
        const std::shared_ptr<ImConnectionController> connection = providers->read(imConnectionStateProvider.notifier());
        co_await connection->ensureConnected();
    };
    // Puts the current user first, then the members shown in the managed groups' avatars. The list
    // is not deduplicated, so a person in two groups appears twice.
    deps.knownPeople = [providers] {
        QList<ChatGroupAvatarMember> people;
        if (QNUserManager *manager = providers->read(qnUserManagerProvider))
            if (const std::optional<QNUser> user = manager->currentUser()) {
                const QString nickname = user->nickname.value_or(QString()).trimmed();
                // A blank nickname, also one of spaces only, becomes 群主. A user without a numeric
                // id is listed with id 0.
                people.append({ user->numericId().value_or(0), nickname.isEmpty() ? QStringLiteral("群主") : nickname,
                    user->avatarUrl.value_or(QString()).trimmed() });
            }
        const AsyncValue<CreateChatGroupBootstrapData> bootstrap = providers->read(createChatGroupBootstrapProvider);
        // While the managed groups are loading or have failed without a value, the list holds at
        // most the current user.
        if (bootstrap.hasValue())
            for (const ChatGroupSummary &group : bootstrap.value().managedGroups)
                people.append(group.avatarMembers);
        return people;
    };
    deps.cacheConversationProfile = [providers](const ChatGroupSummary &summary) {
        providers->read(chatGroupConversationProfileOverridesProvider.notifier())->cache(summary);
    };
    // Announces the whole kind of chat group profiles as stale on the change bus, while the
    // closure above caches the one summary it is given.
    deps.invalidateConversationProfiles
        = [providers] { StaleChange::publish(*providers->read(entityChangeBusProvider), kChatGroupProfilesKind); };
    // Drops the loaded managed groups and limits, so they are fetched again when next needed.
    deps.invalidateBootstrap = [providers] { providers->invalidate(createChatGroupBootstrapProvider); };
    deps.uploadAvatar = [providers](QByteArray bytes, QString fileName, QString contentType) -> QCoro::Task<UploadedImage> {
        const std::shared_ptr<ImageUploadRepository> uploads = providers->read(imageUploadRepositoryProvider);
        // Thrown inside the coroutine, so the caller meets it when awaiting the task, like a
        // failed upload.
        if (!uploads)
            throw std::runtime_error("no image upload");
        co_return co_await uploads->uploadImage(
            std::move(bytes), std::move(fileName), std::move(contentType), QStringLiteral("chat_group_avatar"));
    };
    return deps;
}
