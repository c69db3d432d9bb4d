/*
 * Exercises the sync that pages one-to-one guard events from the server, stores them as a snapshot
 * with a cursor, and then cleans up the local chats they concern. Starting the controller through
 * load() already runs one sync, so several tests check that run's effects first and call
 * synchronizeGuards() for a second one. Outcomes are read from the diagnostic counters, the
 * scripted store and the cursors the server received. The cleanup goes from the history stage to
 * the conversation stage to complete, and its failures are counted apart from those of the sync.
 * The last tests cover ends marked locally, failed syncs and joined calls.
 */
#include "im_conversation_fixture.h"

#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk_codes.h"
#include "services/im/c2c_guard_cleanup_pause.h"
#include "utils/json_format_error.h"

namespace {

using namespace imconversationtest;
using namespace std::chrono_literals;

// A sync's failure text, or empty when it succeeded.
QString guardSyncFailure(ConversationListFixture &f)
{
    try {
        testsupport::runTask(f.controller()->synchronizeGuards());
    } catch (const std::exception &failure) {
        // The text alone tells success from failure, so an exception with an empty message would
        // read as a success.
        return QString::fromUtf8(failure.what());
    }
    return {};
}

TEST(ImConversationGuardSyncTest, PagesFollowTheCursorAndAPageThatDoesNotAdvanceFailsWithoutStoring)
{
    struct Case {
        const char *name;
        Json next; // the first page's next_after_id
        const char *failure; // empty: succeeds
    };
    // The first page is requested at cursor 0 and holds events 11 and 12 with more to come. A next
    // cursor of 12 moves past both; 0 equals the cursor just used, 11 would fall short of event
    // 12, and null gives nowhere to continue.
    const std::vector<Case> cases {
        { "advancing", 12, "" },
        { "equal to the cursor", 0, "C2C guard cursor did not advance" },
        { "below the largest event", 11, "C2C guard cursor did not advance" },
        { "absent", nullptr, "C2C guard cursor did not advance" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationListFixture f;
        f.guardAnswer = [&c](const RecordedRequest &request) {
            // With nothing stored, the first sync asks for after_id 0, so only that request gets
            // the two-event page. Any other cursor gets the closing page with event 13.
            if (request.queryValue(QStringLiteral("after_id")) == u"0") {
                return FakeResponse::envelope(guardPage(
                    Json::array({ guardEvent(11, 1, QStringLiteral("a")), guardEvent(12, 2, QStringLiteral("b")) }),
                    true, c.next));
            }
            return FakeResponse::envelope(guardPage(Json::array({ guardEvent(13, 3, QStringLiteral("c")) })));
        };
        f.start();
        f.load();
        const bool fails = std::string(c.failure) != "";
        // Checked before guardSyncFailure() runs another sync, which would fail as well and
        // disturb the count.
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::syncFailed), fails ? 1 : 0);
        if (fails) {
            // The first page held two valid events, yet nothing is saved: a sync stores its pages
            // only after the paging has succeeded.
            EXPECT_EQ(f.guardStore->saves, 0);
            EXPECT_EQ(guardSyncFailure(f), QString::fromUtf8(c.failure));
        } else {
            EXPECT_EQ(f.guardCursors(), QList<qint64>({ 0, 12 }));
            // The last page carries no next cursor, so the stored 13 comes from the largest event
            // id received.
            EXPECT_EQ(f.guardStore->snapshots.value(QStringLiteral("1")).afterId(), 13);
            EXPECT_EQ(f.guardStore->snapshots.value(QStringLiteral("1")).records().size(), 3);
            // The next sync resumes from the stored cursor; an empty last page keeps it.
            EXPECT_EQ(guardSyncFailure(f), QString());
            EXPECT_EQ(f.guardCursors().last(), 13);
            // The handler answers after_id 13 with event 13 again. Its id equals the stored
            // cursor, which neither moves nor falls back.
            EXPECT_EQ(f.guardStore->snapshots.value(QStringLiteral("1")).afterId(), 13);
        }
    }
}

TEST(ImConversationGuardSyncTest, ASyncReadsAtMostAThousandPages)
{
    ConversationListFixture f;
    // Each page holds one event just past the requested cursor and promises more: after_id 0 gives
    // event 1 and next cursor 1, after_id 1 gives event 2, and so on. The cursor always advances,
    // so only the page limit can stop the sync.
    f.guardAnswer = [](const RecordedRequest &request) {
        const qint64 after = request.queryValue(QStringLiteral("after_id")).value_or(QString()).toLongLong();
        return FakeResponse::envelope(
            guardPage(Json::array({ guardEvent(after + 1, after + 1, QStringLiteral("p")) }), true, after + 1));
    };
    f.start();
    f.load(std::chrono::seconds(60));
    EXPECT_EQ(f.guardRequests(), 1000);
    EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::syncFailed), 1);
    // Reaching the limit counts as a failure, so the events of the thousand pages read are not
    // stored.
    EXPECT_EQ(f.guardStore->saves, 0);
}

TEST(ImConversationGuardSyncTest, LegacyPeersAReconcileOrADamagedStoreReadFromTheFirstPage)
{
    struct Case {
        const char *name;
        C2cGuardSnapshot stored;
        bool reconcile;
        bool damaged;
        qint64 cursor;
    };
    // The first argument is the stored cursor, which the plain case resumes from. The legacy
    // snapshot has the same cursor and differs only in the peer passed as the third argument,
    // which is enough to send the reading back to 0.
    const C2cGuardSnapshot plain(40, {}, {});
    const C2cGuardSnapshot legacy(40, {}, { QStringLiteral("old-peer") });
    const std::vector<Case> cases {
        { "stored cursor", plain, false, false, 40 },
        { "legacy peers", legacy, false, false, 0 },
        { "reconcile", plain, true, false, 0 },
        { "damaged store", plain, false, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationListFixture f;
        f.guardStore->snapshots.insert(QStringLiteral("1"), c.stored);
        f.start();
        f.load();
        // Drops the requests made during load(), so the first cursor below belongs to the sync
        // this test calls.
        f.im.net.server.clear();
        // The store breaks only after a good load, so the explicit sync is the first to meet the
        // failure and the rebuild is counted once. The damage costs a full reread from 0 and does
        // not fail the sync.
        if (c.damaged)
            f.guardStore->loadFailure = std::make_exception_ptr(JsonFormatError("Invalid C2C snapshot"));
        testsupport::runTask(f.controller()->synchronizeGuards(c.reconcile));
        ASSERT_FALSE(f.guardCursors().isEmpty());
        EXPECT_EQ(f.guardCursors().first(), c.cursor);
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::cacheRebuilt), c.damaged ? 1 : 0);
    }
}

TEST(ImConversationGuardSyncTest, CleanupDeletesHistoryPageByPageThenRemovesAnEndedConversation)
{
    ConversationListFixture f;
    // Four peers take four ways through the cleanup: "ended" finishes and loses its conversation,
    // "reopened" finishes but keeps it, "stuck" gets no further, and "long" runs into the pass
    // limit.
    f.guardAnswer = [](const RecordedRequest &) {
        return FakeResponse::envelope(guardPage(Json::array({ guardEvent(5, 50, QStringLiteral("ended")),
            guardEvent(6, 60, QStringLiteral("reopened"), "relationship_reopened"),
            guardEvent(7, 70, QStringLiteral("stuck")), guardEvent(8, 80, QStringLiteral("long")) })));
    };
    QHash<QString, QList<std::optional<QString>>> cursorsSeen;
    f.im.client->onCleanLocalC2cBefore
        = [&](ImConversationKey key, Instant, std::optional<QString> cursor) -> QCoro::Task<ImLocalC2cCleanupResult> {
        cursorsSeen[key.targetId].append(cursor);
        // The cursor is appended first, so the first pass for a peer is number 1. For "ended",
        // pass 1 receives no cursor and returns "page-1", and pass 2 receives "page-1" and reports
        // the history as done.
        const int pass = static_cast<int>(cursorsSeen[key.targetId].size());
        if (key.targetId == u"stuck")
            co_return ImLocalC2cCleanupResult { false, cursor }; // the cursor did not move
        // The cursor changes on each pass, from "m1" to "m10", so this peer never trips the check
        // for a cursor that stands still.
        if (key.targetId == u"long")
            co_return ImLocalC2cCleanupResult { false, QStringLiteral("m%1").arg(pass) };
        if (pass < 2)
            co_return ImLocalC2cCleanupResult { false, QStringLiteral("page-1") };
        co_return ImLocalC2cCleanupResult { true, std::nullopt };
    };
    f.start();
    f.load();
    // Only "ended" and "reopened" can complete, so two is the final count for this sync.
    testsupport::runUntil([&] { return f.diagnostic(C2cGuardDiagnostic::cleanupCompleted) == 2; });

    EXPECT_EQ(cursorsSeen.value(QStringLiteral("ended")),
        QList<std::optional<QString>>({ std::nullopt, QStringLiteral("page-1") }));
    EXPECT_EQ(f.im.client->callCount(QStringLiteral("removeConversationFromList")), 1); // only the ended chat
    EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::cleanupHistoryFailed), 1); // "stuck"
    EXPECT_EQ(cursorsSeen.value(QStringLiteral("long")).size(), 10); // at most ten passes a sync

    const C2cGuardSnapshot stored = f.guardStore->snapshots.value(QStringLiteral("1"));
    EXPECT_EQ(stored.recordFor(50)->stage, C2cCleanupStage::complete);
    EXPECT_EQ(stored.recordFor(60)->stage, C2cCleanupStage::complete);
    // Both unfinished records stay at the history stage, but for different reasons: "stuck" was
    // counted as a failure, while "long" merely used up its passes and keeps "m10" to go on from.
    // Together they are the two pending jobs.
    EXPECT_EQ(stored.recordFor(70)->stage, C2cCleanupStage::history);
    EXPECT_EQ(stored.recordFor(80)->stage, C2cCleanupStage::history);
    EXPECT_EQ(stored.recordFor(80)->cleanupCursor, QStringLiteral("m10"));
    EXPECT_EQ(f.container().read(c2cGuardDiagnosticsProvider)->pendingJobs(), 2);

    // The next sync resumes the long history from its stored cursor.
    testsupport::runTask(f.controller()->synchronizeGuards());
    // Index 10 is the eleventh pass and thus the first of the second sync. The handler has sent
    // the same four events again, so a repeated event must not reset the progress stored for its
    // record.
    EXPECT_EQ(cursorsSeen.value(QStringLiteral("long")).at(10), QStringLiteral("m10"));
}

TEST(ImConversationGuardSyncTest, AnEndedConversationTheChatServiceDoesNotHoldCountsAsRemoved)
{
    struct Case {
        const char *name;
        int code;
        C2cCleanupStage stage;
        int completed;
        int failed;
    };
    // A conversation the service does not know is already gone, so that error completes the
    // record. A timeout proves nothing about it, so the record stays at the conversation stage,
    // with its history part done.
    for (const Case &c : { Case { "not in the list", ImSdkCode::kConversationNotFound, C2cCleanupStage::complete, 1, 0 },
             Case { "the removal fails", ImSdkCode::kTimeout, C2cCleanupStage::conversation, 0, 1 } }) {
        SCOPED_TRACE(c.name);
        ConversationListFixture f;
        f.guardAnswer = [](const RecordedRequest &) {
            return FakeResponse::envelope(guardPage(Json::array({ guardEvent(5, 50, QStringLiteral("ended")) })));
        };
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore delivered when the task is awaited, as with a real asynchronous
        // failure, and not thrown by the call itself.
        f.im.client->onRemoveConversationFromList = [code = c.code](ImConversationKey) -> QCoro::Task<void> {
            throw ImClientException(QStringLiteral("删除会话失败"), code, ImFailureKind::Unknown);
            co_return;
        };
        f.start();
        f.load();
        // Each case raises just one of the two counters, so waiting on their sum serves both
        // without knowing the outcome in advance.
        testsupport::runUntil([&] {
            return f.diagnostic(C2cGuardDiagnostic::cleanupCompleted) + f.diagnostic(C2cGuardDiagnostic::cleanupConversationFailed) > 0;
        });
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::cleanupCompleted), c.completed);
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::cleanupConversationFailed), c.failed);
        EXPECT_EQ(f.guardStore->snapshots.value(QStringLiteral("1")).recordFor(50)->stage, c.stage);
    }
}

TEST(ImConversationGuardSyncTest, APausedCleanupOrAFailedSaveNeverFailsTheSync)
{
    {
        SCOPED_TRACE("paused");
        ConversationListFixture f;
        f.guardAnswer = [](const RecordedRequest &) {
            return FakeResponse::envelope(guardPage(Json::array({ guardEvent(5, 50, QStringLiteral("ended")) })));
        };
        f.start();
        // The pause needs the container that start() creates, and must be set before load() starts
        // the first sync and its cleanup.
        f.container().read(c2cGuardLocalCleanupPausedProvider.notifier())->setPaused(true);
        f.load();
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::syncSucceeded), 1);
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::cleanupPaused), 1);
        EXPECT_EQ(f.im.client->callCount(QStringLiteral("cleanLocalC2cBefore")), 0);
        // The cursor is stored even though no cleanup ran: a pause holds back the local deletion,
        // not the recording of events.
        EXPECT_EQ(f.guardStore->snapshots.value(QStringLiteral("1")).afterId(), 5);
    }
    {
        SCOPED_TRACE("a save fails during the cleanup");
        ConversationListFixture f;
        f.guardAnswer = [](const RecordedRequest &) {
            return FakeResponse::envelope(guardPage(Json::array(
                { guardEvent(5, 50, QStringLiteral("first")), guardEvent(6, 60, QStringLiteral("second")) })));
        };
        f.im.client->onCleanLocalC2cBefore
            = [&f](ImConversationKey, Instant, std::optional<QString>) -> QCoro::Task<ImLocalC2cCleanupResult> {
            // The sync's own save makes the count 1, so the first cleanup call arms one failure.
            // The store also counts the save that then fails, which makes it 2, so the second
            // record's call does not arm another.
            if (f.guardStore->saves == 1)
                f.guardStore->failSaves = 1; // the first record's mark is not saved
            co_return ImLocalC2cCleanupResult { true, std::nullopt };
        };
        f.start();
        f.load();
        testsupport::runUntil([&] { return f.diagnostic(C2cGuardDiagnostic::cleanupCompleted) == 1; });
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::persistenceFailed), 1);
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::cleanupHistoryFailed), 0);
        EXPECT_EQ(f.diagnostic(C2cGuardDiagnostic::syncFailed), 0);
        // The second record went on; its saves also carry the first one's unsaved mark.
        const C2cGuardSnapshot stored = f.guardStore->snapshots.value(QStringLiteral("1"));
        EXPECT_EQ(stored.recordFor(60)->stage, C2cCleanupStage::complete);
        // The lost save stops the first record's cleanup for this sync after its history step. It
        // therefore rests at the conversation stage and is not among the completed ones.
        EXPECT_EQ(stored.recordFor(50)->stage, C2cCleanupStage::conversation);
    }
}

TEST(ImConversationGuardSyncTest, ALocalEndStaysUntilASyncStartedAfterItSeesANewerServerEvent)
{
    ConversationListFixture f;
    Json events = Json::array({ guardEvent(5, 50, QStringLiteral("other"), "relationship_reopened") });
    // The handler reads the array by reference, so an event appended later in the test is part of
    // the next sync's page.
    f.guardAnswer = [&events](const RecordedRequest &) { return FakeResponse::envelope(guardPage(events)); };
    f.conversations = { c2c(QStringLiteral("friend"), 30) };
    f.start();
    f.load();
    ASSERT_EQ(f.shownKeys(), QStringList({ QStringLiteral("c2c:friend") }));

    f.controller()->markC2cTerminatedLocally(ImConversationKey::c2c(QStringLiteral("friend")));
    EXPECT_TRUE(f.shownKeys().isEmpty());
    EXPECT_TRUE(f.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("friend")));

    // A sync without news for the peer keeps the mark.
    testsupport::runTask(f.controller()->synchronizeGuards());
    EXPECT_TRUE(f.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("friend")));

    // The server's reopening after the user's end settles the mark, and the chat is listed again.
    events.push_back(guardEvent(9, 90, QStringLiteral("friend"), "relationship_reopened", -10));
    testsupport::runTask(f.controller()->synchronizeGuards());
    EXPECT_FALSE(f.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("friend")));
    testsupport::runTask(f.controller()->refresh());
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("c2c:friend") }));
}

// A check that fails while the server is away changes nothing the last completed one established: its guards
// stay in force and the one-to-one chats they allow stay listed.
TEST(ImConversationGuardSyncTest, AFailedSyncKeepsTheChatsTheLastCompletedOneListed)
{
    ConversationListFixture f;
    bool serverDown = false;
    // The flag is read on each request, so setting it later takes the server down for a list that
    // has already loaded.
    f.guardAnswer = [&serverDown](const RecordedRequest &) {
        if (serverDown)
            return FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务暂不可用" } });
        return FakeResponse::envelope(guardPage(Json::array({ guardEvent(4, 40, QStringLiteral("ended")) })));
    };
    f.conversations = { c2c(QStringLiteral("friend"), 30), c2c(QStringLiteral("ended"), 20),
        group(QStringLiteral("@TGS#1"), 10) };
    f.start();
    f.load();
    // "ended" is missing because the first sync brought its guard event. The group has no guard
    // and serves as the entry that must remain throughout.
    const QStringList listed { QStringLiteral("c2c:friend"), QStringLiteral("group:@TGS#1") };
    ASSERT_EQ(f.shownKeys(), listed);

    serverDown = true;
    EXPECT_FALSE(guardSyncFailure(f).isEmpty());
    // The ready flag does fall with the failed sync, so the list cannot depend on that flag alone
    // to decide which one-to-one chats to show.
    EXPECT_FALSE(f.container().read(c2cGuardSyncReadyProvider));
    EXPECT_EQ(f.shownKeys(), listed) << "the failed sync took the one-to-one chat away";
    EXPECT_TRUE(f.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("ended")));
    f.controller()->markC2cTerminatedLocally(ImConversationKey::c2c(QStringLiteral("friend")));
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:@TGS#1") })) << "a local end still hides its chat";
}

TEST(ImConversationGuardSyncTest, AJoinedSyncRunsOnceAndKeepsTheFirstCallersReconcile)
{
    ConversationListFixture f;
    // A stored cursor of 40 makes the two modes distinguishable: a plain sync starts reading at
    // 40, a reconciling one at 0.
    f.guardStore->snapshots.insert(QStringLiteral("1"), C2cGuardSnapshot(40, {}, {}));
    f.start();
    f.load();
    f.im.net.server.clear();
    // Both calls are made before either is waited for. A QCoro task starts running when it is
    // called, so the second call finds the first sync under way and joins it.
    auto first = f.controller()->synchronizeGuards(false);
    auto second = f.controller()->synchronizeGuards(true);
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    // A single request means the second caller started no sync of its own, and its cursor of 40
    // means that caller's reconcile was not applied to the running one.
    EXPECT_EQ(f.guardCursors(), QList<qint64>({ 40 }));
}

} // namespace
