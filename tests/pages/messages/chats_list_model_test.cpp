/*
 * Feeds a chats list model one snapshot of conversation rows after another and counts the Qt model
 * signals each new snapshot causes. A resolver turns conversations into rows, and the model
 * compares them with the rows it holds or, when the snapshot carries steps, is given those steps
 * too. Signal spies are created after the first snapshot has been applied, so filling the empty
 * model is not counted. Conversation rows start after the notice rows, which is why expected
 * positions are offset by kNoticeRows.
 */
#include "pages/messages/chats_list_model.h"

#include "support/fake_clock.h"
#include "viewmodels/messages/conversation_row_resolver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// The number ends up in the row key: modelConversation(30) is later looked up as "c2c:u30". The
// message text is the same for all, so a test that changes one text changes one row.
ImConversation modelConversation(int i)
{
    ImConversation conversation;
    conversation.key = ImConversationKey::c2c(QStringLiteral("u%1").arg(i));
    conversation.title = QStringLiteral("会话 %1").arg(i);
    conversation.lastMessageText = QStringLiteral("你好");
    return conversation;
}

class ChatsListModelTest : public ::testing::Test {
protected:
    // Leaves rowSteps unset, so the model gets only the whole rows and has to find the difference
    // from its current ones by itself.
    void apply(const QList<ImConversation> &list)
    {
        ChatsTabSnapshot snapshot;
        snapshot.section = ChatsSection::rows;
        snapshot.rows = resolver.resolve(list);
        model.apply(snapshot);
    }
    // The row is a model row, notice rows included; the first conversation is at kNoticeRows, not
    // at 0.
    [[nodiscard]] QString keyAt(int row) const { return model.index(row).data(ChatsListModel::KeyRole).toString(); }

    // Must stay above the model: members are initialised in declaration order, and the model's
    // initialiser takes the clock.
    testsupport::FakeClock clock;
    ChatsListModel model { clock };
    ConversationRowResolver resolver;
    QList<ImConversation> list;
};

// A message lifting a conversation is one move and one changed row; the other rows are neither reset nor reported.
TEST_F(ChatsListModelTest, ALiftedConversationIsOneMoveAndOneChangedRow)
{
    for (int i = 0; i < 50; ++i)
        list.append(modelConversation(i));
    apply(list);
    ASSERT_EQ(model.rowOf(QStringLiteral("c2c:u30")), ChatsListModel::kNoticeRows + 30);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Taking u30 out and putting it back on top shifts u0 to u29 down by one and leaves u31
    // onwards where it was. The text changes as well, which accounts for the one changed row
    // beside the move.
    ImConversation lifted = list.takeAt(30);
    lifted.lastMessageText = QStringLiteral("新消息");
    list.insert(0, lifted);
    apply(list);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    // The change is reported at the row's new place, the first conversation row, not at position
    // 30 where it came from.
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), ChatsListModel::kNoticeRows);
    EXPECT_EQ(keyAt(ChatsListModel::kNoticeRows), QStringLiteral("c2c:u30"));
    EXPECT_EQ(model.index(ChatsListModel::kNoticeRows).data(ChatsListModel::SecondLineRole).toString(),
        QStringLiteral("新消息"));
    // The index by key follows the move.
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u30")), ChatsListModel::kNoticeRows);
    // Both sides of the gap are checked: u0 went from 0 to 1, while u31 lay below the lifted row
    // and keeps position 31.
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u0")), ChatsListModel::kNoticeRows + 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u31")), ChatsListModel::kNoticeRows + 31);
}

TEST_F(ChatsListModelTest, RowsThatLeaveOrArriveAreRemovedOrInsertedAndFoundByKey)
{
    for (int i = 0; i < 5; ++i)
        list.append(modelConversation(i));
    apply(list);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    // Leaves u0, u2, u3, u4, so u2 takes over position 1 and a lookup of u1 must give -1.
    list.removeAt(1);
    apply(list);
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u1")), -1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u2")), ChatsListModel::kNoticeRows + 1);

    // The order becomes u0, u2, u3, u9, u4: the new row is at position 3 and there are five
    // conversations again.
    list.insert(3, modelConversation(9));
    apply(list);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u9")), ChatsListModel::kNoticeRows + 3);
    EXPECT_EQ(model.rowCount(), ChatsListModel::kNoticeRows + 5);
}

// A row of the step table: `minute` is its sort time.
ImConversation modelTimedConversation(int i, int minute, const QString &last = QStringLiteral("你好"))
{
    ImConversation conversation = modelConversation(i);
    conversation.lastMessageText = last;
    // The minute is counted from a fixed base, so a larger one is a later time. The table test
    // below seeds row i with minute 40 - i, which makes u0 the latest and u39 the earliest.
    conversation.updatedAt = Instant::fromMillis(qint64(1'700'000'000'000) + qint64(minute) * 60'000);
    conversation.sortAt = conversation.updatedAt;
    // u0 and u1 are pinned from the start, so a lifted row has pinned rows to respect.
    conversation.isPinned = i < 2;
    return conversation;
}

// The counts are the numbers of signals expected after the change has been applied; changedRows
// counts dataChanged signals. A burst expects only a layout change, with every other count at
// zero.
struct ModelStepCase {
    const char *name;
    ConversationListChange change;
    int moves = 0;
    int inserts = 0;
    int removes = 0;
    int changedRows = 0;
    int layouts = 0;
};

// Following an update's steps leaves the model as one given the rows after it whole would be: the notice rows first
// and never touched, every conversation row in its place and found by its key. One change is one move, insert,
// remove or changed row; many at once are one layout change, after which a view's row still holds its conversation.
TEST_F(ChatsListModelTest, FollowingAnUpdatesStepsEndsWhereTheWholeRowsWould)
{
    QList<ModelStepCase> cases {
        { "a message lifts a row", { { modelTimedConversation(30, 100, QStringLiteral("新消息")) }, {} }, 1, 0, 0, 1, 0 },
        { "an unread count changes", { { [] {
              // Minute 28 is the time this row was seeded with, so it keeps its place and only the
              // unread count differs.
              ImConversation read = modelTimedConversation(12, 40 - 12);
              read.unreadCount = 3;
              return read;
          }() },
            {} },
            0, 0, 0, 1, 0 },
        { "a conversation arrives", { { modelTimedConversation(77, 20) }, {} }, 0, 1, 0, 0, 0 },
        { "a conversation leaves", { {}, { modelConversation(9).key } }, 0, 0, 1, 0, 0 },
        { "a row is pinned", { { [] {
              // The time is again the seeded one, minute 20, so the expected move comes from the
              // pin alone.
              ImConversation pinned = modelTimedConversation(20, 40 - 20);
              pinned.isPinned = true;
              return pinned;
          }() },
            {} },
            1, 0, 0, 1, 0 },
    };
    // Touches the odd numbers from 3 to 39, which is 19 conversations, at minutes 203 to 239,
    // later than the seeded maximum of 40.
    ModelStepCase burst { "a burst", {}, 0, 0, 0, 0, 1 };
    for (int i = 3; i < 40; i += 2)
        burst.change.upserted << modelTimedConversation(i, 200 + i, QStringLiteral("重连"));
    cases << burst;
    for (const ModelStepCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QList<ImConversation> conversations;
        for (int i = 0; i < 40; ++i)
            conversations.append(modelTimedConversation(i, 40 - i));
        // Each case gets its own resolver and model, so no case starts from rows that another one
        // changed.
        ConversationRowResolver stepsResolver;
        ChatsListModel stepped { clock };
        ChatsTabSnapshot snapshot;
        snapshot.section = ChatsSection::rows;
        (void)stepsResolver.resolve(conversations);
        // The resolver keeps the rows it resolved; apply(change) below works from them, so the
        // whole list has to be resolved first.
        snapshot.rows = stepsResolver.rows();
        stepped.apply(snapshot);
        // Stands for a view holding on to a row. It points at u25, one of the conversations the
        // burst updates, so it has to be carried through the layout change too.
        const QPersistentModelIndex viewRow(stepped.index(ChatsListModel::kNoticeRows + 25));
        const QString viewKey = viewRow.data(ChatsListModel::KeyRole).toString();
        QSignalSpy resets(&stepped, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&stepped, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(&stepped, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&stepped, &QAbstractItemModel::rowsRemoved);
        QSignalSpy layouts(&stepped, &QAbstractItemModel::layoutChanged);
        QSignalSpy changes(&stepped, &QAbstractItemModel::dataChanged);

        const std::optional<ConversationRowUpdate> update = stepsResolver.apply(testCase.change);
        ASSERT_TRUE(update.has_value());
        // The rows and the steps come from the same update and go in together: the steps lead from
        // the rows the model already holds to these.
        snapshot.rows = update->steps.after;
        snapshot.rowSteps = update->steps;
        stepped.apply(snapshot);

        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(moves.count(), testCase.moves);
        EXPECT_EQ(inserts.count(), testCase.inserts);
        EXPECT_EQ(removes.count(), testCase.removes);
        EXPECT_EQ(changes.count(), testCase.changedRows);
        EXPECT_EQ(layouts.count(), testCase.layouts);
        for (const QList<QVariant> &changed : std::as_const(changes))
            EXPECT_GE(changed.at(0).toModelIndex().row(), ChatsListModel::kNoticeRows) << "the notice rows stay";

        ChatsListModel whole { clock };
        // Without steps, and starting from an empty model, this one takes the rows whole and
        // serves as the reference.
        snapshot.rowSteps.reset();
        whole.apply(snapshot);
        ASSERT_EQ(stepped.rowCount(), whole.rowCount());
        for (int row = 0; row < whole.rowCount(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(stepped.kindAt(row), whole.kindAt(row));
            for (const int role : { int(ChatsListModel::KeyRole), int(ChatsListModel::SecondLineRole),
                     int(ChatsListModel::UnreadRole), int(ChatsListModel::PinnedRole) })
                EXPECT_EQ(stepped.index(row).data(role), whole.index(row).data(role));
            const QString key = whole.index(row).data(ChatsListModel::KeyRole).toString();
            // Rows without a key are skipped, since there is nothing to look them up by.
            if (!key.isEmpty())
                EXPECT_EQ(stepped.rowOf(key), row);
        }
        // The loop only looks up keys that are present. This covers u9 after it has left, which
        // both models must answer alike.
        EXPECT_EQ(stepped.rowOf(modelConversation(9).key.value()), whole.rowOf(modelConversation(9).key.value()));
        EXPECT_EQ(viewRow.row(), whole.rowOf(viewKey)) << "the view's row follows its conversation";
    }
}

} // namespace
