#include "pages/messages/chats_list_model.h"

#include "support/fake_clock.h"
#include "viewmodels/messages/conversation_row_resolver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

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
    void apply(const QList<ImConversation> &list)
    {
        ChatsTabSnapshot snapshot;
        snapshot.section = ChatsSection::rows;
        snapshot.rows = resolver.resolve(list);
        model.apply(snapshot);
    }
    [[nodiscard]] QString keyAt(int row) const { return model.index(row).data(ChatsListModel::KeyRole).toString(); }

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

    ImConversation lifted = list.takeAt(30);
    lifted.lastMessageText = QStringLiteral("新消息");
    list.insert(0, lifted);
    apply(list);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex().row(), ChatsListModel::kNoticeRows);
    EXPECT_EQ(keyAt(ChatsListModel::kNoticeRows), QStringLiteral("c2c:u30"));
    EXPECT_EQ(model.index(ChatsListModel::kNoticeRows).data(ChatsListModel::SecondLineRole).toString(),
        QStringLiteral("新消息"));
    // The index by key follows the move.
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u30")), ChatsListModel::kNoticeRows);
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

    list.removeAt(1);
    apply(list);
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u1")), -1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u2")), ChatsListModel::kNoticeRows + 1);

    list.insert(3, modelConversation(9));
    apply(list);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(model.rowOf(QStringLiteral("c2c:u9")), ChatsListModel::kNoticeRows + 3);
    EXPECT_EQ(model.rowCount(), ChatsListModel::kNoticeRows + 5);
}

} // namespace
