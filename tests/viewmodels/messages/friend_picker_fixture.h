/*
 * Sets up a signed-in session for tests against the loopback server and reads the picker's holder
 * back as text. The JSON helpers shape the server's answers. The fixture puts real network
 * repositories, a user manager and a provider container on top of them. Rows served here reach a
 * holder through those repositories, and the two static readers take them out of the holder's
 * candidate store. Access token, session scope and cached user agree on account 42, so change them
 * together. Teardown drops the container before the objects it refers to.
 */
#pragma once

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/network_friend_repository.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "models/chat/chat_group_member.h"
#include "models/user/qn_user.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/common/toast_kind.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <gtest/gtest.h>

namespace friendpickers {

using testsupport::cursorPage;
using testsupport::FakeResponse;
using testsupport::LastPage;
using testsupport::RecordedRequest;

// A friend as GET "/friends" answers it.
inline Json friendRow(qint64 userId, const char *nickname, const char *sortKey)
{
    // The chat user id is derived from the numeric one: friend 7 gets "u7".
    return Json { { "friend_user_id", userId }, { "nickname", nickname }, { "nickname_sort_key", sortKey },
        { "im_user_id", "u" + std::to_string(userId) } };
}

// A group the user manages, as the managed groups list it.
inline Json managedGroupRow(qint64 id, const char *name, qint64 memberCount)
{
    return Json { { "id", id }, { "name", name }, { "status", "active" }, { "member_count", memberCount },
        { "my_role", "owner" }, { "my_status", "active" } };
}

// GET "/me/chat-groups?managed_only": the managed groups and the creation policy.
inline Json managedGroupsAnswer(Json groups, qint64 maxInvitees = 4)
{
    // The answer is complete in one page. Of the policy's limits only the invitee limit can be set
    // by a test; the member limits stay at 3 and 50.
    return Json { { "items", std::move(groups) }, { "has_more", false },
        { "creation_policy", Json { { "min_member_count", 3 }, { "max_member_count", 50 },
                                     { "max_invitees_per_command", maxInvitees } } } };
}

// User 42 (林小雨), signed in, whose group and friend repositories talk to the loopback server.
struct FriendPickerFixture : testsupport::NetworkClientFixture {
    // Declared before the manager, whose persistence lambda reads it through this. Members are
    // destroyed in reverse order, so the preferences outlive the manager. The captured this also
    // means that the fixture must stay where it was built.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, clock) };
    // Holds a plain pointer to the manager and therefore has to be gone before it.
    std::unique_ptr<ProviderContainer> container;
    // Grows in step with toastKinds: the text at index i belongs to the kind at index i.
    QStringList toasts;
    QList<ToastKind> toastKinds;

    explicit FriendPickerFixture(const QString &status = QStringLiteral("normal"))
    {
        // Both repositories share this one client and so speak to the same server.
        const std::shared_ptr<NetworkClient> network = client();
        FriendRepositoryDependencies friends;
        friends.client = network;
        friends.httpClient = settings.httpClient;
        friends.cache = std::make_shared<SharedPreferencesFriendListCacheStore>(preferences, clock);
        // The same token as in the auth snapshot below; the scope likewise repeats its user id.
        friends.accessToken = []() -> std::optional<QString> { return QStringLiteral("a"); };
        friends.scope = [] { return std::optional(SessionIdentity { 1, QStringLiteral("42") }); };
        friends.cancelToken = CancelToken::create();
        // The casts give the overrides the interface type instead of the concrete repository type.
        // The manager goes in by address, so the container does not own it.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            chatGroupRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ChatGroupRepository>(std::make_shared<NetworkChatGroupRepository>(network))),
            friendRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<FriendRepository>(std::make_shared<NetworkFriendRepository>(std::move(friends)))),
            qnUserManagerProvider.overrideWithValue(&manager),
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("42") }),
        });
        // Cached last and waited for, so a test's body starts with the user stored. The status
        // parameter lets a test begin with an account in another state.
        QNUser user;
        user.id = QStringLiteral("42");
        user.status = status;
        user.nickname = QStringLiteral("林小雨");
        testsupport::runTask(manager.cacheLoginUser(user));
    }

    void serveFriends(Json rows)
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"),
            FakeResponse::envelope(cursorPage(std::move(rows), LastPage::NoCursor)));
    }

    [[nodiscard]] ToastSink toastSink()
    {
        // The sink writes into this fixture and must not be called after it is gone.
        return [this](const QString &message, ToastKind kind) {
            toasts.append(message);
            toastKinds.append(kind);
        };
    }

    // The names of the holder's candidates, in the order shown, each section opened by its letter.
    [[nodiscard]] static QString shownCandidates(MemberPickerHolder &holder)
    {
        // With Amy (selected) and Ann under A and Bob under B the text is "A Amy* Ann B Bob".
        QStringList texts;
        QString letter;
        const PagedStore &store = *holder.candidateStore();
        for (const ChatGroupMember &person : pagedItems<ChatGroupMember>(store)) {
            // The letter is written only when it changes, so a section split in two by wrong
            // ordering shows its letter twice.
            if (const QString own = holder.sectionOf(person); own != letter) {
                letter = own;
                texts.append(letter);
            }
            texts.append(person.nickname + (holder.isSelected(person.userId) ? QStringLiteral("*") : QString()));
        }
        return texts.join(QLatin1Char(' '));
    }

    [[nodiscard]] static ChatGroupMember candidate(MemberPickerHolder &holder, qint64 userId)
    {
        const PagedStore &store = *holder.candidateStore();
        // The store's keys are user ids in decimal. A null pointer, meaning no such item, becomes
        // a default member, so a test that relies on the person should check the id.
        const ChatGroupMember *found = pagedItem<ChatGroupMember>(store, store.indexOfKey(QString::number(userId)));
        return found ? *found : ChatGroupMember {};
    }

    ~FriendPickerFixture()
    {
        // Runs while the manager, the preferences and the base fixture still exist; the requests
        // are ended only after the container has let go of its repositories.
        container.reset();
        endRequests();
    }
};

} // namespace friendpickers
