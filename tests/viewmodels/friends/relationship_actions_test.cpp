/*
 * Runs removing a friend and blocking a user against the loopback API, and checks the prompts, the
 * request sent and the shared state that other views read. An action asks for confirmation,
 * reports busy, sends its request and then, on success, marks the user as removed, ends the chat
 * if its id is known, reloads the friend requests and clears the contact matches. The fixture
 * records prompts, toasts and busy changes in lists, so the tests can check their order as well as
 * their content. A failure or an account switch must leave the shared state untouched.
 */
#include "stores/friends/friend_contact_matches_notifier.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/locally_removed_friends.h"
#include "stores/messages/c2c_guard_providers.h"
#include "support/run_task.h"
#include "viewmodels/friends/friend_request_providers.h"
#include "viewmodels/friends/relationship_actions.h"
#include "viewmodels/messages/im_conversation_fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace imconversationtest;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kRemovePath = QStringLiteral("/api/v1/friends/7");
const QString kBlockPath = QStringLiteral("/api/v1/users/9/block");
const QString kRelationshipRequestsPath = QStringLiteral("/api/v1/friend_requests");

// The relationship actions over the signed-in app's real container and the loopback API.
class RelationshipActionsTest : public ::testing::Test {
protected:
    ConversationListFixture f;
    QStringList toasts;
    QList<bool> busy;
    bool confirmAnswer = true;
    // Title, message and button label of a confirmation, appended in that order, so the first
    // prompt takes indexes 0 to 2.
    QStringList asked;
    // Runs while the request is on its way, before the answer.
    std::function<void()> duringRequest;

    void SetUp() override
    {
        f.start();
        f.load();
    }

    // The callbacks capture the fixture, which outlives them because the tests run an action to
    // its end with runTask.
    RelationshipActionPrompts prompts()
    {
        RelationshipActionPrompts p;
        p.confirm = [this](QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
            asked << title << message << confirmLabel;
            co_return confirmAnswer;
        };
        p.toast = [this](const QString &text, bool) { toasts.append(text); };
        return p;
    }

    std::function<void(bool)> onBusy()
    {
        return [this](bool value) { busy.append(value); };
    }

    // Registers a route whose handler first runs duringRequest. The hook is looked up when the
    // request arrives, so a test may set it after calling answer(); the response is held by value
    // and can be served repeatedly.
    void answer(const QString &method, const QString &path, FakeResponse response)
    {
        f.im.net.server.on(method, path, [this, response](const RecordedRequest &) {
            if (duringRequest)
                duringRequest();
            return response;
        });
    }

    // Users hidden locally after a removal or a block, keyed by user id; the tests look at the
    // keys alone.
    [[nodiscard]] QHash<qint64, qint64> removed() const
    {
        return f.container().read(locallyRemovedFriendsProvider);
    }
    [[nodiscard]] QSet<QString> endedPeers() const { return f.container().read(c2cTerminatedPeersProvider); }
};

// The chat id is passed in with spaces around it and ends up as im_7 among the ended peers, so it
// is trimmed before use.
TEST_F(RelationshipActionsTest, ARemovalWithTheChatIdEndsThatChatEvenWithoutTheFriendListAndUpdatesTheViews)
{
    answer(QStringLiteral("DELETE"), kRemovePath, FakeResponse::envelope(nullptr));
    const bool done = testsupport::runTask(RelationshipActions::removeFriend(
        f.container(), prompts(), QStringLiteral("小林"), onBusy(), 7, QStringLiteral(" im_7 ")));
    EXPECT_TRUE(done);
    EXPECT_EQ(asked.value(0), QStringLiteral("删除好友？"));
    EXPECT_TRUE(asked.value(1).startsWith(QStringLiteral("删除后你和小林将无法继续私聊。")));
    EXPECT_EQ(asked.value(2), QStringLiteral("确认删除"));
    EXPECT_EQ(f.im.net.server.requestCount(QStringLiteral("DELETE"), kRemovePath), 1);
    const RecordedRequest *request = nullptr;
    for (const RecordedRequest &r : f.im.net.server.requests())
        if (r.path == kRemovePath)
            request = &r;
    ASSERT_NE(request, nullptr);
    // A missing or malformed key parses to a null UUID, so this covers both its presence and its
    // format.
    EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(request->header("Idempotency-Key"))).isNull());
    EXPECT_EQ(toasts, QStringList { RelationshipActions::kRemoved });
    // Busy is raised once and lowered once; a missing second entry would mean the caller stays
    // busy after the action.
    EXPECT_EQ(busy, (QList<bool> { true, false }));
    EXPECT_TRUE(removed().contains(7));
    EXPECT_TRUE(endedPeers().contains(QStringLiteral("im_7")));
}

// A declined confirmation stops before busy is reported, so the list stays empty. The second half
// fails after sending: the HTTP status is 200 but the code in the body is 40001, which has to be
// treated as an error and shown with its message.
TEST_F(RelationshipActionsTest, ACancelledConfirmationSendsNothingAndAFailureLeavesEveryViewAsItWas)
{
    answer(QStringLiteral("DELETE"), kRemovePath,
        FakeResponse::json(200, Json { { "code", 40001 }, { "message", "对方不是你的好友" }, { "data", nullptr } }));
    confirmAnswer = false;
    EXPECT_FALSE(testsupport::runTask(RelationshipActions::removeFriend(
        f.container(), prompts(), QStringLiteral("小林"), onBusy(), 7, std::nullopt)));
    EXPECT_EQ(f.im.net.server.requestCount(QStringLiteral("DELETE"), kRemovePath), 0);
    EXPECT_TRUE(busy.isEmpty());

    confirmAnswer = true;
    EXPECT_FALSE(testsupport::runTask(RelationshipActions::removeFriend(
        f.container(), prompts(), QStringLiteral("小林"), onBusy(), 7, QStringLiteral("im_7"))));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("对方不是你的好友") });
    // Lowered on failure as well, so the caller can be used again.
    EXPECT_EQ(busy, (QList<bool> { true, false }));
    EXPECT_FALSE(removed().contains(7));
    EXPECT_FALSE(endedPeers().contains(QStringLiteral("im_7")));
}

// The server reports success, yet the action returns false: the session that asked is gone by the
// time the answer arrives, and applying it would mark user 7 as removed for the new account.
TEST_F(RelationshipActionsTest, AnAnswerAfterAnAccountSwitchIsDroppedSilently)
{
    answer(QStringLiteral("DELETE"), kRemovePath, FakeResponse::envelope(nullptr));
    // Signs in as user 2 from inside the request handler, which places the switch after sending
    // and before the answer.
    duringRequest = [this] { f.im.signIn(QStringLiteral("2")); };
    EXPECT_FALSE(testsupport::runTask(RelationshipActions::removeFriend(
        f.container(), prompts(), QStringLiteral("小林"), onBusy(), 7, QStringLiteral("im_7"))));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(busy, (QList<bool> { true, false }));
    EXPECT_FALSE(removed().contains(7));
}

TEST_F(RelationshipActionsTest, ABlockWithNoChatIdAnywhereEndsNoChatButStillUpdatesTheViews)
{
    answer(QStringLiteral("PUT"), kBlockPath, FakeResponse::envelope(nullptr));
    // Compared as a whole set, because with no chat id to be found the block must neither add nor
    // drop a peer.
    const QSet<QString> before = endedPeers();
    EXPECT_TRUE(testsupport::runTask(
        RelationshipActions::blockUser(f.container(), prompts(), QStringLiteral("阿青"), onBusy(), 9, std::nullopt)));
    EXPECT_EQ(asked.value(0), QStringLiteral("加入黑名单？"));
    EXPECT_TRUE(asked.value(1).startsWith(QStringLiteral("拉黑阿青后将同时解除好友关系")));
    EXPECT_EQ(asked.value(2), QStringLiteral("确认拉黑"));
    EXPECT_EQ(toasts, QStringList { RelationshipActions::kBlocked });
    EXPECT_EQ(endedPeers(), before);
    EXPECT_TRUE(removed().contains(9));
    // Looks the request up by path, since the fixture has already sent others while loading.
    const RecordedRequest &block = f.im.net.server.requests().at(
        [&] {
            for (qsizetype i = 0; i < f.im.net.server.requests().size(); ++i)
                if (f.im.net.server.requests().at(i).path == kBlockPath)
                    return i;
            return qsizetype(0);
        }());
    EXPECT_EQ(block.method, QStringLiteral("PUT"));
    EXPECT_EQ(block.body, QByteArray("{}"));
}

TEST_F(RelationshipActionsTest, RemovalAndBlockReloadTheFriendRequestsAndClearTheContactMatches)
{
    // Registered before the listens below, as those start the first loads. The single item is also
    // what makes the count 1 at the end.
    f.im.net.server.on(QStringLiteral("GET"), kRelationshipRequestsPath,
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 3 } } }) }, { "has_more", false } }));
    answer(QStringLiteral("DELETE"), kRemovePath, FakeResponse::envelope(nullptr));
    answer(QStringLiteral("PUT"), kBlockPath, FakeResponse::envelope(nullptr));
    // The three subscriptions keep the providers alive, so an invalidated one loads again without
    // being asked and its request can be counted.
    const ProviderSubscription incoming = f.container().listen(incomingFriendRequestsProvider, [](const auto &) {});
    const ProviderSubscription outgoing = f.container().listen(outgoingFriendRequestsProvider, [](const auto &) {});
    const ProviderSubscription count = f.container().listen(incomingFriendRequestCountProvider, [](const auto &) {});
    // Requires loading to be over too, because a reloading provider may still show its earlier
    // value.
    const auto settled = [this] {
        const auto done = [](const auto &value) { return value.hasValue() && !value.isLoading(); };
        return done(f.container().read(incomingFriendRequestsProvider))
            && done(f.container().read(outgoingFriendRequestsProvider))
            && done(f.container().read(incomingFriendRequestCountProvider));
    };
    testsupport::runUntil(settled);
    const std::shared_ptr<FriendContactMatchesNotifier> matches
        = f.container().read(friendContactMatchesProvider.notifier());

    // Stored as functions so that an action starts inside the loop, after the matches have been
    // set for that round.
    const std::function<QCoro::Task<bool>()> actions[] = {
        [this] {
            return RelationshipActions::removeFriend(
                f.container(), prompts(), QStringLiteral("小林"), onBusy(), 7, std::nullopt);
        },
        [this] {
            return RelationshipActions::blockUser(
                f.container(), prompts(), QStringLiteral("阿青"), onBusy(), 9, std::nullopt);
        },
    };
    // Counts completed sets of loads: the first loads are set 1 with 3 requests, the removal
    // brings 6 and the block 9.
    int round = 1;
    for (const auto &act : actions) {
        SCOPED_TRACE(round);
        FriendCandidate match;
        match.id = 7;
        // Set again for both actions, as the one before has emptied the list. The block concerns
        // user 9 while the match is user 7, so the whole list is cleared and not just the affected
        // user.
        matches->setMatches({ match });
        EXPECT_TRUE(testsupport::runTask(act()));
        EXPECT_TRUE(f.container().read(friendContactMatchesProvider).isEmpty());
        // Raised before the wait, so that the wait asks for the total including the reload just
        // triggered; with the old value it would expect the total from before the action.
        ++round;
        // Each list and the count read again: the incoming direction twice (its list and the count).
        testsupport::runUntil([&] {
            return settled()
                && f.im.net.server.requestCount(QStringLiteral("GET"), kRelationshipRequestsPath) == 3 * round;
        });
        EXPECT_EQ(f.container().read(incomingFriendRequestCountProvider).value(), 1);
    }
}

} // namespace
