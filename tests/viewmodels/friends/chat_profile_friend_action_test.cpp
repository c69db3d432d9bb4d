/*
 * Drives the friend action of a chat profile with scripted repositories and checks the label and
 * toast that the bar derives from its state. A test fills the profile and candidate scripts,
 * settle() subscribes to the provider for one user and waits for the load, and label() turns the
 * resulting state into text. Friend requests hang on completers, so the test decides when and how
 * an answer arrives. The identity comes from a global behind a provider, and a change to it takes
 * effect once that provider is invalidated.
 */
#include "api/client/api_exception.h"
#include "api/im/friend_candidate.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "api/profile/public_user_profile.h"
#include "api/profile/public_user_profile_repository.h"
#include "api/profile/public_user_profile_repository_providers.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/friends/chat_profile_friend_action_providers.h"
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Mutable so that a test can switch the session; SetUp puts it back, since the global outlives a
// single test.
SessionIdentity g_friendActionIdentity { 1, QStringLiteral("1") };
// Reads the global when it builds and does not watch it, so a new identity is seen after an
// invalidate of this provider, which then rebuilds sessionIdentityProvider through its watch.
const Provider<SessionIdentity> friendActionIdentitySource(
    "friendActionIdentitySource", [](Ref &) { return g_friendActionIdentity; });

class ScriptedProfiles final : public PublicUserProfileRepository {
public:
    // Keyed by the id asked for, which may differ from the id inside the profile: the mismatching
    // row stores profile 8 under key 7.
    QHash<qint64, PublicUserProfile> profiles;

    QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override
    {
        // The throw happens inside a coroutine, so the exception is kept in the task and reaches
        // the caller when it awaits.
        if (!profiles.contains(userId))
            throw ApiException(ApiExceptionType::business, QStringLiteral("资源不存在"), 40401);
        PublicUserProfile profile = profiles.value(userId);
        co_return profile;
    }
    QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64, QString) override { co_return {}; }
};

class ScriptedFriendActions final : public FriendRepository {
public:
    // Handed out for whatever keyword is searched, so picking the right user out of the answer is
    // left to the code under test.
    QList<FriendCandidate> candidates;
    QStringList searched;
    QStringList requestKeys;
    // One pending answer per createFriendRequest call, at the same index as its entry in
    // requestKeys.
    QList<Completer<void>> requests;

    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString>) override { co_return {}; }
    QCoro::Task<CursorPage<FriendCandidate>> searchFriendCandidates(QString keyword, CancelTokenPtr) override
    {
        searched.append(keyword);
        CursorPage<FriendCandidate> page;
        page.items = candidates;
        co_return page;
    }
    // Records the key, then suspends until the test completes or fails the matching completer; a
    // failure is rethrown here and leaves through the task.
    QCoro::Task<void> createFriendRequest(qint64, QString message, QString key, CancelTokenPtr) override
    {
        EXPECT_EQ(message, QStringLiteral("你好，我想添加你为好友"));
        requestKeys.append(key);
        requests.append(Completer<void>());
        // Kept in a local, so the suspended coroutine holds no reference into the list, which may
        // grow with a further call.
        auto waiting = requests.back().future();
        co_await std::move(waiting);
    }
};

PublicUserProfile friendActionProfile(qint64 id, const QString &state, const QString &code, std::optional<qint64> creator = {})
{
    PublicUserProfile profile;
    profile.id = id;
    profile.relationship.state = state;
    profile.publicUserCode = code;
    profile.creatorId = creator;
    return profile;
}

FriendCandidate friendActionCandidate(qint64 id, const QString &state, bool blocked = false)
{
    FriendCandidate candidate;
    candidate.id = id;
    candidate.relationshipState = state;
    candidate.isBlocked = blocked;
    return candidate;
}

class ChatProfileFriendActionTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedProfiles> profiles = std::make_shared<ScriptedProfiles>();
    std::shared_ptr<ScriptedFriendActions> friends = std::make_shared<ScriptedFriendActions>();
    std::unique_ptr<ProviderContainer> container;
    // States in the order delivered; toastFor is given the last two to find what just changed.
    QList<AsyncValue<ChatProfileFriendActionState>> seen;
    // Holds the subscriptions so that the provider stays alive between settle() calls. Declared
    // after container, so they end before the container is destroyed.
    std::vector<ProviderSubscription> keep;

    void SetUp() override
    {
        g_friendActionIdentity = SessionIdentity { 1, QStringLiteral("1") };
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(friendActionIdentitySource); }),
            publicUserProfileRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<PublicUserProfileRepository>(profiles)),
            friendRepositoryProvider.overrideWithValue(std::static_pointer_cast<FriendRepository>(friends)) });
    }

    // Runs the event loop until the load ends in a value or an error. A further call adds another
    // listener that appends to seen.
    AsyncValue<ChatProfileFriendActionState> settle(qint64 userId)
    {
        keep.push_back(container->listen(chatProfileFriendActionProvider(userId),
            [this](const AsyncValue<ChatProfileFriendActionState> &value) { seen.append(value); }, true));
        runUntil([&] { return !container->read(chatProfileFriendActionProvider(userId)).isLoading(); });
        return container->read(chatProfileFriendActionProvider(userId));
    }

    // The creator goes to rowFor and not to the provider, so it affects the row and not the loaded
    // state.
    QString label(qint64 userId, std::optional<qint64> creator = {})
    {
        const auto state = container->read(chatProfileFriendActionProvider(userId));
        return ChatProfileFriendBarViewModel::rowFor(state, creator).label;
    }
};

// An empty label means the bar offers nothing, as for oneself or a friend. The not-found row
// returns candidate 70 for user 7, so a search hit needs an equal id. In the last row the
// profile's creator 3 differs from the page's 4, which blocks adding although the candidate itself
// could be added.
TEST_F(ChatProfileFriendActionTest, TheBarFollowsWhatTheProfileAndTheSearchSay)
{
    struct Row {
        const char *name;
        PublicUserProfile profile;
        QList<FriendCandidate> candidates;
        std::optional<qint64> expectedCreator;
        const char *label;
    };
    const Row rows[] = {
        { "mismatching id", friendActionProfile(8, QStringLiteral("none"), QStringLiteral("c")), {}, {}, "重试添加好友" },
        { "own id although the server says none", friendActionProfile(1, QStringLiteral("none"), {}), {}, {}, "" },
        { "friend", friendActionProfile(7, QStringLiteral("friend"), {}), {}, {}, "" },
        { "blank public code", friendActionProfile(7, QStringLiteral("none"), QStringLiteral("  ")), {}, {}, "不可添加" },
        { "found but blocked", friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7")),
            { friendActionCandidate(7, QStringLiteral("none"), true) }, {}, "不可添加" },
        { "not found", friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7")),
            { friendActionCandidate(70, QStringLiteral("none")) }, {}, "不可添加" },
        { "addable", friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7")),
            { friendActionCandidate(7, QStringLiteral("none")) }, {}, "添加好友" },
        { "their request waits", friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7")),
            { friendActionCandidate(7, QStringLiteral("incoming_pending")) }, {}, "对方已申请" },
        { "another creator than the page's", friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7"), 3),
            { friendActionCandidate(7, QStringLiteral("none")) }, 4, "不可添加" },
    };
    qint64 user = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The profile asked for is user 7 except for the own-id row.
        user = row.profile.id == 1 ? 1 : 7;
        profiles->profiles.clear();
        profiles->profiles.insert(user, row.profile);
        friends->candidates = row.candidates;
        // Most rows share user 7, whose provider is still held by keep, so without this the state
        // of the row before would be read again.
        container->invalidate(chatProfileFriendActionProvider(user));
        const AsyncValue<ChatProfileFriendActionState> state = settle(user);
        EXPECT_EQ(label(user, row.expectedCreator), QString::fromUtf8(row.label));
        // A mismatch is an error state, so the row offers a retry, and toastFor has a text for it
        // even with no previous state.
        if (QString::fromUtf8(row.name) == QStringLiteral("mismatching id")) {
            ASSERT_TRUE(state.hasError());
            const auto toast = ChatProfileFriendBarViewModel::toastFor(std::nullopt, state);
            ASSERT_TRUE(toast.has_value());
            EXPECT_EQ(toast->first, QStringLiteral("用户资料不匹配，请重试"));
        }
    }
}

// A load owns one request key: a failed send is repeated under it, and a reload replaces it.
TEST_F(ChatProfileFriendActionTest, ARequestIsSentOnceFailsWithItsMessageAndIsRetriedUnderTheSameKey)
{
    profiles->profiles.insert(7, friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7")));
    friends->candidates = { friendActionCandidate(7, QStringLiteral("none")) };
    settle(7);
    const auto controller = container->read(chatProfileFriendActionProvider(7).notifier());
    fireAndForget(controller->sendRequest());
    // Made while the first call still waits on its completer, so it has to return without reaching
    // the repository.
    fireAndForget(controller->sendRequest());
    drainEvents();
    ASSERT_EQ(friends->requests.size(), 1);
    EXPECT_EQ(label(7), QStringLiteral("发送中"));

    friends->requests[0].fail(std::runtime_error("offline"));
    runUntil([&] { return !controller->state().value().sending; });
    EXPECT_EQ(label(7), QStringLiteral("添加好友"));
    // The last two states are the step from sending to failed, which toastFor turns into the
    // message.
    const auto failed = ChatProfileFriendBarViewModel::toastFor(seen.at(seen.size() - 2), seen.back());
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->first, QStringLiteral("好友申请发送失败，请稍后重试"));

    fireAndForget(controller->sendRequest());
    drainEvents();
    ASSERT_EQ(friends->requests.size(), 2);
    EXPECT_EQ(friends->requestKeys[0], friends->requestKeys[1]);
    friends->requests[1].complete();
    runUntil([&] { return !controller->state().value().sending; });
    EXPECT_EQ(label(7), QStringLiteral("已申请"));
    const auto sent = ChatProfileFriendBarViewModel::toastFor(seen.at(seen.size() - 2), seen.back());
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->first, QStringLiteral("好友申请已发送"));

    // A new load starts with a new key.
    container->invalidate(chatProfileFriendActionProvider(7));
    // Adds a second listener, so from here a change lands in seen twice and the last two entries
    // no longer show a transition.
    settle(7);
    const auto reloaded = container->read(chatProfileFriendActionProvider(7).notifier());
    fireAndForget(reloaded->sendRequest());
    drainEvents();
    ASSERT_EQ(friends->requests.size(), 3);
    EXPECT_NE(friends->requestKeys[2], friends->requestKeys[0]);
    friends->requests[2].complete();
    drainEvents();
}

// The controller from before the switch is kept alive by first, so its late answer can be observed
// apart from the controller now behind the provider.
TEST_F(ChatProfileFriendActionTest, AnAnswerAfterTheSessionChangedIsNeverApplied)
{
    profiles->profiles.insert(7, friendActionProfile(7, QStringLiteral("none"), QStringLiteral("c7")));
    friends->candidates = { friendActionCandidate(7, QStringLiteral("none")) };
    settle(7);
    const auto first = container->read(chatProfileFriendActionProvider(7).notifier());
    fireAndForget(first->sendRequest());
    drainEvents();
    ASSERT_EQ(friends->requests.size(), 1);
    // Changed before the invalidate, because the source reads the global when it rebuilds.
    g_friendActionIdentity = SessionIdentity { 2, QStringLiteral("5") };
    container->invalidate(friendActionIdentitySource);
    settle(7);
    friends->requests[0].complete();
    drainEvents();
    // Still sending: the old controller ignored the successful answer. The new one has sent
    // nothing and shows the add label.
    EXPECT_TRUE(first->state().value().sending);
    EXPECT_EQ(label(7), QStringLiteral("添加好友"));
}

} // namespace
