/*
 * Tests the read receipts a group chat keeps: which receipts are stored, and how a sync turns a
 * message list into calls to a reporter and a loader. ReadCalls supplies both callbacks and logs
 * the ids they receive, so a test can count batches and spot repeats. A sync's boolean result is
 * checked beside that log: true for a completed run, false after a failed call, an inactive
 * screen, or a disposed or destroyed state.
 */
#include "viewmodels/messages/group_read_state.h"

#include "async/completer.h"
#include "models/im/im_message.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kReadGroup = QStringLiteral("@TGS#1");

// The defaults describe a message that a sync acts on: sent, a text, in this group and wanting a
// receipt. Tests then change one property to get a message that must be skipped. The mine flag
// picks the route: others' messages are reported, own messages are queried.
ImMessage readMessage(const QString &id, bool mine)
{
    ImMessage message;
    message.id = id;
    message.conversationKey = ImConversationKey::group(kReadGroup);
    message.isMine = mine;
    message.kind = ImMessageKind::Text;
    message.needsReadReceipt = true;
    message.deliveryState = ImMessageDeliveryState::Sent;
    return message;
}

ImGroupReadReceipt readReceipt(const QString &messageId, qint64 read, qint64 unread, QString group = kReadGroup)
{
    return ImGroupReadReceipt { std::move(group), messageId, read, unread };
}

// Records every call; fails the calls it is told to.
struct ReadCalls {
    // One entry per call, holding that call's ids, so the outer size counts batches and the inner
    // size is the batch length.
    QList<QStringList> reported;
    QList<QStringList> loaded;
    // Zero-based index of the call that throws. At -1 no call matches, because the index compared
    // with it starts at 0.
    int failReportCall = -1;
    int failLoadCall = -1;

    GroupReadState::ReadReporter reporter()
    {
        // The closure keeps a pointer to this ReadCalls, which therefore has to outlive any sync
        // using it.
        return [this](QStringList ids) -> QCoro::Task<void> {
            reported.append(ids);
            // The call is logged before this check, so a failing call still counts. The first call
            // gives 1 - 1 = 0 and fails when failReportCall is 0.
            if (reported.size() - 1 == failReportCall)
                throw std::runtime_error("上报群消息回执失败");
            co_return;
        };
    }
    GroupReadState::ReceiptLoader loader()
    {
        return [this](QStringList ids) -> QCoro::Task<QList<ImGroupReadReceipt>> {
            loaded.append(ids);
            if (loaded.size() - 1 == failLoadCall)
                throw std::runtime_error("读取群消息回执失败");
            QList<ImGroupReadReceipt> receipts;
            for (const QString &id : ids)
                receipts.append(readReceipt(id, 2, 1));
            // An extra receipt under an id that was not requested, to show that a sync filters the
            // loader's answer.
            receipts.append(readReceipt(QStringLiteral("not-asked"), 9, 0));
            co_return receipts;
        };
    }
};

bool readAlwaysActive()
{
    return true;
}

TEST(GroupReadStateTest, ApplyKeepsOnlyNewerReceiptsOfThisGroup)
{
    GroupReadState state(kReadGroup);
    int changes = 0;
    QObject::connect(&state, &StateHolderBase::stateChanged, [&changes] { ++changes; });
    state.apply(readReceipt(QStringLiteral("m1"), 3, 2));
    // m1 now stands at 3 read and 2 unread, the baseline for the rows below.
    ASSERT_EQ(changes, 1);
    struct Row {
        ImGroupReadReceipt receipt;
        bool stored;
    };
    // Rows run in order on one state. Against m1 at 3/2, the receipt 2/3 is older and 3/2 is
    // equal, so neither notifies; 3/1 has the same read count but fewer unread, so it is stored.
    // The m2 rows fail on another group or a negative count, and the last on a blank id.
    const QList<Row> rows {
        { readReceipt(QStringLiteral("m1"), 2, 3), false },
        { readReceipt(QStringLiteral("m1"), 3, 2), false },
        { readReceipt(QStringLiteral("m1"), 3, 1), true },
        { readReceipt(QStringLiteral("m2"), 1, 1, QStringLiteral("@TGS#2")), false },
        { readReceipt(QStringLiteral("m2"), -1, 1), false },
        { readReceipt(QStringLiteral("m2"), 1, -1), false },
        { readReceipt(QStringLiteral("  "), 1, 1), false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.receipt.messageId.toStdString());
        const int before = changes;
        state.apply(row.receipt);
        EXPECT_EQ(changes - before, row.stored ? 1 : 0);
    }
    EXPECT_EQ(state.state().value(QStringLiteral("m1")).unreadCount, 1);
    EXPECT_EQ(state.state().size(), 1);
}

TEST(GroupReadStateTest, SyncReportsOthersAndQueriesOwnInBatchesOf20)
{
    GroupReadState state(kReadGroup);
    QList<ImMessage> messages;
    for (int i = 0; i < 45; ++i)
        messages.append(readMessage(QStringLiteral("o%1").arg(i), false));
    for (int i = 0; i < 3; ++i)
        messages.append(readMessage(QStringLiteral("mine%1").arg(i), true));
    messages.append(readMessage(QStringLiteral("o0"), false)); // listed twice, sent once
    // Five messages that each break one condition: recalled, still sending, a system message, no
    // receipt wanted, another group. If one slipped through, the totals of 45 reported and 3
    // loaded ids would change.
    ImMessage recalled = readMessage(QStringLiteral("r"), false);
    recalled.visibility = ImMessageVisibility::Recalled;
    ImMessage sending = readMessage(QStringLiteral("s"), true);
    sending.deliveryState = ImMessageDeliveryState::Sending;
    ImMessage system = readMessage(QStringLiteral("sys"), false);
    system.kind = ImMessageKind::System;
    ImMessage noReceipt = readMessage(QStringLiteral("n"), true);
    noReceipt.needsReadReceipt = false;
    ImMessage otherGroup = readMessage(QStringLiteral("x"), false);
    otherGroup.conversationKey = ImConversationKey::group(QStringLiteral("@TGS#2"));
    messages << recalled << sending << system << noReceipt << otherGroup;

    ReadCalls calls;
    EXPECT_TRUE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    // The 45 different messages of others split into 20 + 20 + 5; the repeated o0 would otherwise
    // make the last batch 6.
    ASSERT_EQ(calls.reported.size(), 3);
    EXPECT_EQ(calls.reported[0].size(), 20);
    EXPECT_EQ(calls.reported[1].size(), 20);
    EXPECT_EQ(calls.reported[2].size(), 5);
    EXPECT_EQ(calls.reported[0].first(), QStringLiteral("o0"));
    ASSERT_EQ(calls.loaded.size(), 1);
    EXPECT_EQ(calls.loaded[0], (QStringList { QStringLiteral("mine0"), QStringLiteral("mine1"), QStringLiteral("mine2") }));
    EXPECT_EQ(state.state().size(), 3); // the receipt nobody asked for is not kept

    // Nothing is sent twice; after invalidateQueries only the own messages are loaded again.
    EXPECT_TRUE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    EXPECT_EQ(calls.reported.size(), 3);
    EXPECT_EQ(calls.loaded.size(), 1);
    // Forgets which own messages were queried but not which messages were reported, so loads rise
    // to 2 while reports stay at 3.
    state.invalidateQueries();
    EXPECT_TRUE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    EXPECT_EQ(calls.reported.size(), 3);
    EXPECT_EQ(calls.loaded.size(), 2);
}

TEST(GroupReadStateTest, AFailedReportStillLoadsAndIsRetriedNextTime)
{
    GroupReadState state(kReadGroup);
    const QList<ImMessage> messages { readMessage(QStringLiteral("o1"), false), readMessage(QStringLiteral("m1"), true) };
    ReadCalls calls;
    calls.failReportCall = 0;
    EXPECT_FALSE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    // The report fails first, yet the own message is still loaded; the failure shows in the
    // result.
    EXPECT_EQ(calls.loaded.size(), 1);
    EXPECT_TRUE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    EXPECT_EQ(calls.reported.size(), 2);

    // One load has run so far, at index 0, so index 1 is the next one. It fails and the following
    // sync loads again, which makes 3 loads in total.
    calls.failLoadCall = 1;
    state.invalidateQueries();
    EXPECT_FALSE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    EXPECT_TRUE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    EXPECT_EQ(calls.loaded.size(), 3);
}

TEST(GroupReadStateTest, StopsWhenInactiveOrDisposed)
{
    GroupReadState state(kReadGroup);
    QList<ImMessage> messages;
    for (int i = 0; i < 30; ++i)
        messages.append(readMessage(QStringLiteral("o%1").arg(i), false));
    ReadCalls calls;
    bool active = true;
    // A lambda coroutine reads its captures through the closure, so the reporter is kept in a
    // local that outlives the awaited task.
    auto reporter = calls.reporter();
    auto stopping = [&](QStringList ids) -> QCoro::Task<void> {
        // Turns inactive during the first batch. The 30 messages need two batches, so a single
        // logged report proves that activity is checked again between them.
        active = false;
        auto reporting = reporter(std::move(ids));
        co_await std::move(reporting);
    };
    EXPECT_FALSE(testsupport::runTask(state.sync([&] { return active; }, messages, calls.loader(), stopping)));
    EXPECT_EQ(calls.reported.size(), 1);

    state.dispose();
    // Active again, so the refusal that follows can come only from the disposal.
    active = true;
    EXPECT_FALSE(testsupport::runTask(state.sync(readAlwaysActive, messages, calls.loader(), calls.reporter())));
    EXPECT_EQ(calls.reported.size(), 1);
    state.apply(readReceipt(QStringLiteral("o1"), 1, 0));
    EXPECT_TRUE(state.state().isEmpty());
}

// The screen closes, and its state goes, while a report is under way: the sync ends without touching it and
// loads nothing more.
TEST(GroupReadStateTest, AStateDestroyedDuringACallEndsTheSyncQuietly)
{
    auto state = std::make_unique<GroupReadState>(kReadGroup);
    Completer<void> answer;
    int reports = 0;
    auto pending = [&](QStringList) -> QCoro::Task<void> {
        ++reports;
        co_await answer.future();
    };
    ReadCalls calls;
    // QCoro tasks start eagerly, so the sync is already waiting on answer inside the report when
    // the state is destroyed below.
    auto syncing = state->sync(readAlwaysActive,
        { readMessage(QStringLiteral("o1"), false), readMessage(QStringLiteral("m1"), true) }, calls.loader(), pending);
    state.reset();
    // Resumes the sync after its state is gone. The own message m1 would be loaded next, so an
    // empty load log shows that it stopped there.
    answer.complete();
    EXPECT_FALSE(testsupport::runTask(std::move(syncing)));
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(calls.loaded.isEmpty());
}

} // namespace
