/*
 * Drives the conversation list through ConversationListFixture and checks what a load shows, holds
 * back, retries and throws away. A test sets its answers before start(): guardAnswer for the guard
 * requests, conversations or onLoadConversations for the read of the service. C2C entries need a
 * guard sync that succeeded while groups do not, so the sync, the read and the session are made to
 * fail or change one at a time. Where a session must change in the middle of a read, the fake
 * waits on a Completer and a counter tells when the read has begun.
 */
#include "im_conversation_fixture.h"

#include "platform/session/session_providers.h"

namespace {

using namespace imconversationtest;
using namespace std::chrono_literals;

TEST(ImConversationLoadTest, GroupsShowAtOnceAndC2cOnlyAfterTheGuardSyncPermitsThem)
{
    ConversationListFixture f;
    // Event 7 ends "ended"; event 8 reopens "cut" with a cut-off of 10, so its conversation at 5
    // stays hidden. "cut-new" at 30 has no event and is listed.
    f.guardAnswer = [](const RecordedRequest &) {
        return FakeResponse::envelope(guardPage(Json::array({ guardEvent(7, 70, QStringLiteral("ended")),
            guardEvent(8, 80, QStringLiteral("cut"), "relationship_reopened", 10) })));
    };
    f.conversations = { c2c(QStringLiteral("ended"), 20), c2c(QStringLiteral("cut"), 5),
        c2c(QStringLiteral("cut-new"), 30), c2c(QStringLiteral("friend"), 11, true), group(QStringLiteral("g1"), 40),
        c2c(QStringLiteral("   "), 50), c2c(QStringLiteral("old"), 0) };
    f.conversations.last().sortAt.reset();
    f.conversations.last().updatedAt.reset();
    f.start();
    f.load();
    // Pinned first, then newest first; "ended" is terminated, "cut" lies before its reopened cut-off, the blank
    // target is never listed and a conversation without times sorts last.
    EXPECT_EQ(f.shownKeys(),
        QStringList({ QStringLiteral("c2c:friend"), QStringLiteral("group:g1"), QStringLiteral("c2c:cut-new"),
            QStringLiteral("c2c:old") }));
    EXPECT_TRUE(f.container().read(c2cGuardSyncReadyProvider));
    EXPECT_TRUE(f.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("ended")));
    // The stored snapshot ends at the last event's id, 8, which is the cursor a later sync reads
    // on from.
    EXPECT_EQ(f.guardStore->snapshots.value(QStringLiteral("1")).afterId(), 8);
    EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::syncSucceeded), 1);
}

TEST(ImConversationLoadTest, AFailedGuardSyncKeepsC2cHiddenButTheListLoads)
{
    ConversationListFixture f;
    f.guardAnswer = [](const RecordedRequest &) { return FakeResponse::json(500, Json::object()); };
    f.conversations = { c2c(QStringLiteral("friend"), 1), group(QStringLiteral("g1"), 2) };
    f.start();
    f.load();
    ASSERT_TRUE(f.list().hasValue());
    // A failed guard sync is counted as a diagnostic and must not turn into an error of the list,
    // or the groups would be lost with the C2C chats.
    EXPECT_FALSE(f.list().hasError());
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:g1") }));
    EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::syncFailed), 1);
    EXPECT_FALSE(f.container().read(c2cGuardSyncReadyProvider));

    // The next refresh syncs again and then lists the chat.
    f.guardAnswer = {};
    testsupport::runTask(f.controller()->refresh());
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:g1"), QStringLiteral("c2c:friend") }));
}

TEST(ImConversationLoadTest, ATransientReadIsRetriedOnceAfter300Ms)
{
    // "failures" is how many reads throw, counted from the first; "reads" is how many are expected
    // in total. With two transient failures the read and its one retry both throw and no third
    // follows: 2 reads, nothing loaded.
    struct Case {
        const char *name;
        int failures;
        ImFailureKind kind;
        bool loads;
        int reads;
    };
    const std::vector<Case> cases {
        { "one transient failure", 1, ImFailureKind::Transient, true, 2 },
        { "two transient failures", 2, ImFailureKind::Transient, false, 2 },
        { "a configuration failure", 1, ImFailureKind::Configuration, false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationListFixture f;
        f.conversations = { group(QStringLiteral("g1"), 1) };
        int reads = 0;
        QElapsedTimer sinceFirst;
        qint64 retryGapMs = -1;
        f.im.client->onLoadConversations = [&]() -> QCoro::Task<QList<ImConversation>> {
            ++reads;
            // The clock runs from the first read to the second, so it measures the wait before the
            // retry; without a second read the gap stays -1.
            if (reads == 1)
                sinceFirst.start();
            else if (reads == 2)
                retryGapMs = sinceFirst.elapsed();
            if (reads <= c.failures)
                throw ImClientException(QStringLiteral("加载会话失败"), 6012, c.kind);
            co_return f.conversations;
        };
        f.start();
        f.load();
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(f.list().hasValue() && !f.list().hasError(), c.loads);
        if (c.reads == 2) {
            // The bound is below 300 to leave room for a timer that fires a little early. There is
            // no upper bound, so a slow machine cannot fail the test.
            EXPECT_GE(retryGapMs, 250);
        }
        if (!c.loads) {
            const QStringList lines = f.im.logs.lines(QStringLiteral("im.conversations"));
            ASSERT_FALSE(lines.isEmpty());
            // The whole line is compared: it names the error type, code and kind, and the
            // exception's message text must not appear in it.
            EXPECT_EQ(lines.last(),
                QStringLiteral("IM conversations initial load failed: error=ImClientException, sdkCode=6012, kind=")
                    + (c.kind == ImFailureKind::Transient ? QStringLiteral("ImFailureKind.transient")
                                                          : QStringLiteral("ImFailureKind.configuration")));
        }
    }
}

TEST(ImConversationLoadTest, ASessionChangeDuringTheLoadDropsItsResultAndTheNewSessionLoadsAgain)
{
    ConversationListFixture f;
    auto held = std::make_shared<Completer<void>>();
    int reads = 0;
    f.im.client->onLoadConversations = [&, held]() -> QCoro::Task<QList<ImConversation>> {
        // Each read takes its number before it suspends. The second read raises the shared counter
        // while the first still waits, and the first must still answer with the old account's
        // list.
        const int read = ++reads;
        if (read == 1) {
            auto waiting = held->future();
            co_await std::move(waiting);
            co_return QList<ImConversation> { group(QStringLiteral("old-account"), 1) };
        }
        co_return QList<ImConversation> { group(QStringLiteral("new-account"), 1) };
    };
    f.start();
    (void)f.controller();
    // The session may change only once the first read is under way; before that there would be no
    // late result to drop.
    testsupport::runUntil([&] { return reads == 1; });
    // This pointer keeps the old controller alive after the provider has let go of it, so that its
    // end can be checked below.
    const std::shared_ptr<ImConversationsController> first = f.controller();
    f.im.signIn(QStringLiteral("2"));
    held->complete();
    testsupport::runUntil([&] { return !f.list().isLoading() && reads >= 2; });
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:new-account") }));
    EXPECT_NE(f.controller(), first);
    EXPECT_TRUE(first->isDisposed());
    // The late answer held "old-account", so an empty list shows that it was not written into the
    // disposed controller either.
    EXPECT_TRUE(first->state().valueOr({}).isEmpty());
}

TEST(ImConversationLoadTest, WithoutAUserIdTheGuardSyncDoesNothingAndNoC2cIsListed)
{
    ConversationListFixture f;
    f.conversations = { c2c(QStringLiteral("friend"), 1), group(QStringLiteral("g1"), 2) };
    f.start();
    f.load();
    // Both are listed while signed in, so the guard state checked at the end was lost by signing
    // out and was not missing from the start.
    ASSERT_EQ(f.shownKeys().size(), 2);
    // Signed out: the new scope has no user, so nothing is read, stored or listed for C2C.
    f.im.session().clear();
    const int requestsBefore = f.guardRequests();
    testsupport::runTask(f.controller()->synchronizeGuards());
    EXPECT_EQ(f.guardRequests(), requestsBefore);
    EXPECT_FALSE(f.container().read(c2cGuardSyncReadyProvider));
}

} // namespace
