/*
 * Checks the synchronizer that brings the chat service's pins in line with the account's stored
 * preferences. A pass reads the push preference and pages through the group and peer entries,
 * offers their pins to the pin store, compares the result with the chat service's pin states and
 * writes the differences. Concurrent callers share a pass, failures can schedule retries, and a
 * changed login or app drops the work. PreferenceSyncHarness scripts the pages, states and holds,
 * and collects the writes, phases and pending keys that the tests compare. The last test covers
 * the JSON form of the diagnostics.
 */
#include "services/im/im_notification_preference_synchronizer.h"

#include "async/completer.h"
#include "im_preference_sync_harness.h"
#include "models/im/im_client_exception.h"
#include "platform/logging/log_recorder.h"
#include "services/im/im_notification_preference_diagnostics.h"
#include "services/im/im_push_binding.h"
#include "stores/messages/conversation_pins.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::PreferenceSyncHarness;
using testsupport::runtask::TaskOutcome;
using Trigger = ImPreferenceSyncTrigger;

// The tests compare whole messages, which keeps three reasons for stopping a pass apart: a changed
// account context, no usable connection, and a list that was not read completely.
const QString kContextChanged = QStringLiteral("通知偏好同步的账号上下文已变化");
const QString kNotConnected = QStringLiteral("IM 尚未连接，通知偏好等待同步");
const QString kIncompleteList = QStringLiteral("通知偏好列表未完整读取，等待重试");

// Without next the page is the last one, since hasMore follows from the cursor. A page that
// promises more but has no cursor must therefore be built by hand, as the paging test does.
ImPreferenceSyncPage page(QList<ImPreferenceSyncEntry> entries, std::optional<QString> next = std::nullopt)
{
    ImPreferenceSyncPage result;
    result.entries = std::move(entries);
    result.hasMore = next.has_value();
    result.nextCursor = std::move(next);
    return result;
}

// The chat failure's message, or empty when the task succeeded.
QString failureOf(QCoro::Task<void> task)
{
    try {
        testsupport::runTask(std::move(task));
    } catch (const ImClientException &failure) {
        return failure.message();
    } catch (const ClientError &failure) {
        // Either exception type may carry the message, but a ClientError must also be a chat state
        // error. Exceptions of other types leave this function and fail the test.
        EXPECT_TRUE(failure.is(ClientError::Domain::Chat, ClientError::Kind::State));
        return failure.message();
    }
    return {};
}

// For a task that runs alongside the test. Call it only once the outcome is done: an unfinished
// task has no error yet and would read as a success.
QString failureOf(const std::shared_ptr<TaskOutcome<void>> &outcome)
{
    if (!outcome->error)
        return {};
    try {
        std::rethrow_exception(outcome->error);
    } catch (const ImClientException &failure) {
        return failure.message();
    } catch (const ClientError &failure) {
        EXPECT_TRUE(failure.is(ClientError::Domain::Chat, ClientError::Kind::State));
        return failure.message();
    } catch (...) {
        // Keeps an unexpected exception within the comparison, which then fails with this text.
        return QStringLiteral("another failure");
    }
}

TEST(ImNotificationPreferenceSynchronizerTest, AFullSyncWritesOnlyThePinsTheChatServiceHasOtherwise)
{
    PreferenceSyncHarness h;
    // Four pins meet a known chat state: g1 and bob differ and are written, g2 and alice agree and
    // are not. The id with blanks around bob is trimmed to c2c:bob and the blank one is dropped,
    // which leaves g1, g2, g3, alice and bob, five pins in the store.
    h.pages->groups = { page({ PreferenceSyncHarness::entry(QStringLiteral("g1"), true, 2) }, QStringLiteral("10")),
        page({ PreferenceSyncHarness::entry(QStringLiteral("g2"), false, 1),
            PreferenceSyncHarness::entry(QStringLiteral("g3"), true, 1) }) };
    h.pages->peers = { page({ PreferenceSyncHarness::entry(QStringLiteral("alice"), true, 1),
        PreferenceSyncHarness::entry(QStringLiteral(" bob "), false, 2),
        PreferenceSyncHarness::entry(QStringLiteral("  "), true, 1) }) };
    // g3 is not in the chat service's list: its pin is only offered to the pin store.
    h.pinStates = { { QStringLiteral("group:g1"), false }, { QStringLiteral("group:g2"), false },
        { QStringLiteral("c2c:alice"), true }, { QStringLiteral("c2c:bob"), true } };

    auto sync = h.synchronizer()->syncLatest(*h.chat, Trigger::Login);
    // The call has already run up to its first wait and marked the account as pending; the mark
    // goes away when the pass succeeds.
    EXPECT_EQ(h.pending(), QSet<QString> { QStringLiteral("account") });
    EXPECT_EQ(failureOf(std::move(sync)), QString());

    EXPECT_EQ(h.pinWrites, QStringList({ QStringLiteral("group:g1=true"), QStringLiteral("c2c:bob=false") }));
    EXPECT_TRUE(h.pending().isEmpty());
    // Two group pages and one peer page. The second request carries the cursor that the first page
    // returned.
    ASSERT_EQ(h.pages->requests.size(), 3);
    EXPECT_EQ(h.pages->requests.at(1).second, std::optional<QString>(QStringLiteral("10")));
    const QHash<QString, ConversationPin> pins = h.container->read(conversationPinsProvider);
    EXPECT_EQ(pins.size(), 5);
    EXPECT_EQ(pins.value(QStringLiteral("group:g3")), (ConversationPin { true, 1 }));
    EXPECT_EQ(h.pushPreferenceReads(), 1);
    EXPECT_EQ(h.phases(), QStringList({ QStringLiteral("start/login"), QStringLiteral("complete/login") }));
    EXPECT_EQ(JsonRead::parse(h.diagnostics.last().toUtf8()),
        Json::parse(
            R"({"phase":"complete","trigger":"login","batch":1,"attempted":2,"skipped":0,"failed":0,"pending":0})"));

    // An account already in line writes nothing.
    h.pinStates = { { QStringLiteral("group:g1"), true }, { QStringLiteral("c2c:bob"), false } };
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Foreground)), QString());
    EXPECT_EQ(h.pinWrites.size(), 2);
}

TEST(ImNotificationPreferenceSynchronizerTest, ASecondCallerJoinsTheRunningSyncWhichGoesOnWhileEitherWantsIt)
{
    PreferenceSyncHarness h;
    h.pages->peers = { page({ PreferenceSyncHarness::entry(QStringLiteral("alice"), true, 1) }) };
    h.pinStates = { { QStringLiteral("c2c:alice"), false } };
    Completer<void> release;
    // The lambda's copy of release shares its state with the one in the test, so completing the
    // latter lets the held page request continue.
    h.pages->hold = [release]() { return release.future(); };

    bool firstWants = true;
    auto first = std::make_shared<TaskOutcome<void>>();
    auto second = std::make_shared<TaskOutcome<void>>();
    // drive lets the task run alongside the test and stores its end in the outcome. runTask would
    // wait for the end, and this test needs two callers in flight together.
    auto firstDriver = testsupport::runtask::drive<void>(
        h.synchronizer()->syncLatest(*h.chat, Trigger::Login, [&firstWants] { return firstWants; }), first);
    testsupport::runUntil([&h] { return !h.pages->requests.isEmpty(); });
    auto secondDriver = testsupport::runtask::drive<void>(
        h.synchronizer()->syncLatest(*h.chat, Trigger::Connected, [] { return true; }), second);

    // The first caller backs out while the second still wants the pass. It therefore runs to its
    // end and both callers see its success, from one preference read and one pin write.
    firstWants = false;
    h.pages->hold = {};
    release.complete();
    testsupport::runUntil([&] { return first->done && second->done; });
    EXPECT_EQ(failureOf(first), QString());
    EXPECT_EQ(failureOf(second), QString());
    EXPECT_EQ(h.pushPreferenceReads(), 1);
    EXPECT_EQ(h.pinWrites, QStringList { QStringLiteral("c2c:alice=true") });
    EXPECT_EQ(h.phases(),
        QStringList({ QStringLiteral("start/login"), QStringLiteral("coalesced/connected"),
            QStringLiteral("complete/login") }));

    // Once nobody wants it any more, the sync ends at its next step.
    Completer<void> again;
    h.pages->hold = [again]() { return again.future(); };
    bool wanted = true;
    auto third = std::make_shared<TaskOutcome<void>>();
    auto thirdDriver = testsupport::runtask::drive<void>(
        h.synchronizer()->syncLatest(*h.chat, Trigger::Foreground, [&wanted] { return wanted; }), third);
    // The first pass made two requests, one for groups and one for peers, so a third means that
    // this pass is now waiting at its first page.
    testsupport::runUntil([&h] { return h.pages->requests.size() == 3; });
    wanted = false;
    again.complete();
    testsupport::runUntil([&] { return third->done; });
    EXPECT_EQ(failureOf(third), kContextChanged);
    // Abandoning the pass leaves the account pending, so the unfinished work is not forgotten.
    EXPECT_TRUE(h.pending().contains(QStringLiteral("account")));
}

TEST(ImNotificationPreferenceSynchronizerTest, InTheBackgroundOrWithoutAConnectionTheSyncWaitsWithoutRetrying)
{
    PreferenceSyncHarness h;
    h.setForeground(false);
    // Being in the background gives the same failure as having no connection. The account stays
    // pending but no timer is set, so a later trigger has to take the work up.
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Connected)), kNotConnected);
    EXPECT_EQ(h.pending(), QSet<QString> { QStringLiteral("account") });
    EXPECT_EQ(h.net.clock.pendingTimerCount(), 0);
    EXPECT_EQ(h.pushPreferenceReads(), 0);

    h.setForeground(true);
    h.setConnection(ImConnectionState::Reconnecting);
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Foreground)), kNotConnected);
    EXPECT_EQ(h.net.clock.pendingTimerCount(), 0);
}

TEST(ImNotificationPreferenceSynchronizerTest, WorkOfAnOlderChatLoginIsDroppedBeforeItWrites)
{
    PreferenceSyncHarness h;
    h.pages->peers = { page({ PreferenceSyncHarness::entry(QStringLiteral("alice"), true, 1) }) };
    h.pinStates = { { QStringLiteral("c2c:alice"), false } };
    Completer<void> release;
    h.pages->hold = [release]() { return release.future(); };

    auto outcome = std::make_shared<TaskOutcome<void>>();
    auto driver = testsupport::runtask::drive<void>(h.synchronizer()->syncLatest(*h.chat, Trigger::Login), outcome);
    testsupport::runUntil([&h] { return !h.pages->requests.isEmpty(); });
    // A new chat login of the same account: same app, next binding revision.
    h.container->read(imPushBindingProvider.notifier())->beginLogin();
    // The held page arrives only after the login has changed, so the pass has to compare the
    // binding again after its wait. Without that, alice's pin would be written under a login it
    // was not read for.
    release.complete();
    testsupport::runUntil([&] { return outcome->done; });

    EXPECT_EQ(failureOf(outcome), kContextChanged);
    EXPECT_TRUE(h.pinWrites.isEmpty());
    EXPECT_EQ(h.net.clock.pendingTimerCount(), 0);
    // Only the start is recorded: a pass dropped for its context adds neither a completion nor a
    // failure entry.
    EXPECT_EQ(h.phases(), QStringList { QStringLiteral("start/login") });
}

TEST(ImNotificationPreferenceSynchronizerTest, BrokenPagingFailsThePassAndIsRetriedTwice)
{
    struct Row {
        const char *name;
        QList<ImPreferenceSyncPage> groups;
    };
    // Cursors must be numbers that grow from page to page: 7 then 5 and 7 then 7 both stop the
    // pass. Accepting them could send it round the same pages again, and a page that promises more
    // without a cursor gives no place to go on from.
    const Row rows[] = {
        { "cursor going back", { page({}, QStringLiteral("7")), page({}, QStringLiteral("5")) } },
        { "cursor repeated", { page({}, QStringLiteral("7")), page({}, QStringLiteral("7")) } },
        { "cursor not a number", { page({}, QStringLiteral("abc")) } },
        { "more without a cursor", { ImPreferenceSyncPage { {}, std::nullopt, true } } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own harness, because a failed pass leaves a pending account and a retry
        // timer behind.
        PreferenceSyncHarness h;
        h.pages->groups = row.groups;
        EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Login)), kIncompleteList);
        EXPECT_TRUE(h.pending().contains(QStringLiteral("account")));
    }

    // Retries come after 2 s and 10 s, then stop until the next trigger.
    PreferenceSyncHarness h;
    h.pages->groups = { page({}, QStringLiteral("abc")) };
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Login)), kIncompleteList);
    // One millisecond short of the first delay, so the read count must still be 1; the next
    // millisecond makes the retry due.
    h.net.clock.advance(1999ms);
    EXPECT_EQ(h.pushPreferenceReads(), 1);
    h.net.clock.advance(1ms);
    // Until the first retry failed and set the second: a request still in flight holds a timer of its own.
    testsupport::runUntil([&h] {
        // Each pass records a start and an end, so four entries mean that two passes are over. The
        // one remaining timer is then the second retry.
        return h.pushPreferenceReads() == 2 && h.phases().size() == 4 && h.net.clock.pendingTimerCount() == 1;
    });
    // The failed pass has recorded its end but may still be unwinding: a retry due now would join it.
    testsupport::runUntilSettled();
    h.net.clock.advance(10s);
    testsupport::runUntil([&h] { return h.pushPreferenceReads() == 3 && h.phases().size() == 6; });
    testsupport::runUntilSettled();
    EXPECT_EQ(h.net.clock.pendingTimerCount(), 0);
    EXPECT_EQ(h.phases().at(2), QStringLiteral("start/retry"));

    // More than 100 pages is a pass of its own failure.
    PreferenceSyncHarness endless;
    // The cursors are 1, 2, 3 and so on, so the order check has nothing to object to and only the
    // page limit can end the pass.
    endless.pages->generate = [](ImConversationKind, std::optional<QString> cursor) {
        return page({}, QString::number(cursor.value_or(QStringLiteral("0")).toLongLong() + 1));
    };
    EXPECT_EQ(failureOf(endless.synchronizer()->syncLatest(*endless.chat, Trigger::Login)),
        QStringLiteral("通知偏好列表超过单次同步上限，尚未全部同步"));
    EXPECT_EQ(endless.pages->requests.size(), 100);
}

TEST(ImNotificationPreferenceSynchronizerTest, PinsFollowThePinStoreAndWaitWhenTheChatListIsUnread)
{
    PreferenceSyncHarness h;
    // The pin store knows a newer unpin than the server's page.
    h.container->read(conversationPinsProvider.notifier())
        ->offer(ImConversationKey::c2c(QStringLiteral("u_88")), false, 4);
    // Revision 3 from this page loses to revision 4 in the store, so the unpin stands. The chat
    // service still shows u_88 as pinned, hence the write of false.
    h.pages->peers = { page({ PreferenceSyncHarness::entry(QStringLiteral("u_88"), true, 3) }) };
    h.pinStates = { { QStringLiteral("c2c:u_88"), true } };
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Login)), QString());
    EXPECT_EQ(h.pinWrites, QStringList { QStringLiteral("c2c:u_88=false") });
    EXPECT_EQ(
        h.container->read(conversationPinsProvider).value(QStringLiteral("c2c:u_88")), (ConversationPin { false, 4 }));

    const QString loadFailure = QStringLiteral("读取聊天置顶状态失败（错误码：6014）");
    h.chat->onLoadConversationPinStates = [loadFailure]() -> QCoro::Task<QHash<QString, bool>> {
        throw ImClientException(loadFailure, 6014, ImFailureKind::Transient);
        // Not reached, but the co_return makes this lambda a coroutine, so the exception arrives
        // through the returned task instead of leaving the call directly.
        co_return QHash<QString, bool> {};
    };
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Foreground)), loadFailure);
    // Without the chat service's list there is nothing to compare with, so u_88 stays pending
    // beside the account and no write is made: the count remains the 1 from the first pass.
    EXPECT_EQ(h.pending(), (QSet<QString> { QStringLiteral("account"), QStringLiteral("pin:c2c:u_88") }));
    EXPECT_EQ(h.pinWrites.size(), 1);
}

TEST(ImNotificationPreferenceSynchronizerTest, PinSubmissionsAreQueuedAndTheWriteWaitNeverFails)
{
    PreferenceSyncHarness h;
    // A group id made of blanks names no conversation, so the submission fails before anything is
    // marked as pending.
    EXPECT_EQ(failureOf(h.synchronizer()->submitConversationPin(
                  *h.chat, ImConversationKey::group(QStringLiteral(" ")), true, 1)),
        QStringLiteral("置顶设置的账号或会话上下文已变化"));
    EXPECT_TRUE(h.pending().isEmpty());

    Completer<void> write;
    h.holdPinWrite = [write]() { return write.future(); };
    const ImConversationKey key = ImConversationKey::group(QStringLiteral("@TGS#9"));
    auto submitted = std::make_shared<TaskOutcome<void>>();
    auto submitDriver
        = testsupport::runtask::drive<void>(h.synchronizer()->submitConversationPin(*h.chat, key, true, 5), submitted);
    testsupport::runUntil([&h] { return h.pinWrites.size() == 1; });
    EXPECT_EQ(h.pending(), QSet<QString> { QStringLiteral("pin:group:@TGS#9") });

    // Waits for the write submitted above and ends when that write does. The failure goes to the
    // submitter alone, so code that only waits for its turn does not have to handle it.
    auto waited = std::make_shared<TaskOutcome<void>>();
    auto waitDriver = testsupport::runtask::drive<void>(h.synchronizer()->lastSdkWrite(), waited);
    testsupport::runUntilIdle();
    EXPECT_FALSE(waited->done);
    write.fail(ImClientException(QStringLiteral("同步聊天置顶失败（错误码：10007）"), 10007, ImFailureKind::Unknown));
    testsupport::runUntil([&] { return waited->done && submitted->done; });
    EXPECT_FALSE(waited->error);
    EXPECT_EQ(failureOf(submitted), QStringLiteral("同步聊天置顶失败（错误码：10007）"));
    EXPECT_EQ(h.pending(), QSet<QString> { QStringLiteral("pin:group:@TGS#9") });
    // The failed write schedules a full sync, whose pin replay carries the pin through later.
    EXPECT_EQ(h.net.clock.pendingTimerCount(), 1);

    // Another chat app for the same account: everything waits for a new account sync.
    h.container->read(imPushBindingProvider.notifier())->bindApp(1400000002);
    auto resync = h.synchronizer()->syncLatest(*h.chat, Trigger::Login);
    // Both effects show as soon as syncLatest is called: the account key has replaced the pending
    // pin, and the retry timer set by the failed write is gone.
    EXPECT_EQ(h.pending(), QSet<QString> { QStringLiteral("account") });
    EXPECT_EQ(h.net.clock.pendingTimerCount(), 0);
    // The old hold returns a future that has already failed, so it is removed before the pass can
    // reach a pin write.
    h.holdPinWrite = {};
    EXPECT_EQ(failureOf(std::move(resync)), QString());
    EXPECT_TRUE(h.pending().isEmpty());
}

TEST(ImNotificationPreferenceSynchronizerTest, ADisposedSynchronizerStartsNothingAndRecordsNothing)
{
    PreferenceSyncHarness h;
    // A disposed synchronizer still answers: the caller gets the context failure rather than a
    // task that never ends.
    h.synchronizer()->dispose();
    EXPECT_EQ(failureOf(h.synchronizer()->syncLatest(*h.chat, Trigger::Login)), kContextChanged);
    EXPECT_TRUE(h.diagnostics.isEmpty());
    EXPECT_EQ(h.pushPreferenceReads(), 0);
}

} // namespace

namespace {

TEST(ImNotificationPreferenceDiagnosticsTest, WritesOneJsonObjectPerPhaseToItsNamedLog)
{
    LogRecorder recorder;
    const ImNotificationPreferenceDiagnostics diagnostics(ImNotificationPreferenceDiagnostics::logSink());
    // With all fields given, the code and the retry delay appear at the end of the line.
    diagnostics.record(
        { QStringLiteral("rate_limited"), ImPreferenceSyncTrigger::SdkReset, 4, 2, 1, 1, 3, 22006, 30000 });
    // The code and the retry delay are not set here and drop out of the line, while the counts
    // fall back to 0 and are still written.
    diagnostics.record(
        { .phase = QStringLiteral("start"), .trigger = ImPreferenceSyncTrigger::Reauthentication, .batch = 5 });
    EXPECT_EQ(recorder.lines(QStringLiteral("im.preference_sync")),
        QStringList({ QStringLiteral(R"({"phase":"rate_limited","trigger":"sdkReset","batch":4,"attempted":2,)"
                                     R"("skipped":1,"failed":1,"pending":3,"code":22006,"retry_after_ms":30000})"),
            QStringLiteral(R"({"phase":"start","trigger":"reauthentication","batch":5,"attempted":0,"skipped":0,)"
                           R"("failed":0,"pending":0})") }));
}

} // namespace
