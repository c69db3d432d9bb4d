// The messages tab against the local platform: the sample world's conversations in the order of their activity
// with their unread counts, a new message that lifts its row, and the notification center opened from its row.
#include "pages/messages/notification_center_page.h"

#include "e2e/platform/chat_platform_journey.h"

#include <QAbstractItemView>

namespace e2e {
namespace {

class MessagesTabPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    [[nodiscard]] static QVariant rowData(ChatsTab *chats, const QString &key, int role)
    {
        const int row = rowOf(chats, key);
        return row < 0 ? QVariant() : chats->model().index(row).data(role);
    }
};

TEST_F(MessagesTabPlatformJourneyTest, TheTabListsTheGroupsNewestFirstAndANewMessageLiftsItsRow)
{
    signInAs(kFirstPhone);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(chats);
    // 林小雨's three groups as the world seeds them, newest activity first, with what she has not read.
    const struct {
        QString key;
        QString title;
        int unread;
    } seeded[] = {
        { QStringLiteral("group:@TGS#302"), QStringLiteral("周末约饭"), 1 },
        { QStringLiteral("group:@TGS#301"), QStringLiteral("摄影交流群"), 2 },
        { QStringLiteral("group:@TGS#303"), QStringLiteral("读书会"), 0 },
    };
    ASSERT_TRUE(reached([&] {
        return std::all_of(std::begin(seeded), std::end(seeded), [&](const auto &row) { return rowOf(chats, row.key) >= 0; });
    })) << "rows: " << chats->model().rowCount();
    int previous = -1;
    for (const auto &row : seeded) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_EQ(rowData(chats, row.key, ChatsListModel::TitleRole).toString(), row.title);
        EXPECT_EQ(rowData(chats, row.key, ChatsListModel::UnreadRole).toInt(), row.unread);
        EXPECT_GT(rowOf(chats, row.key), previous) << "an older conversation comes later";
        previous = rowOf(chats, row.key);
    }
    screenshot(QStringLiteral("messages-tab"));

    // 陈一舟 writes into 摄影交流群 from a client of his own: its row comes first, with the text and one more unread.
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    const QString key = QStringLiteral("group:@TGS#301");
    const QString text = QStringLiteral("周日的作品分享我来晚一点");
    yizhou.send(text, {}, QStringLiteral("@TGS#301"));
    ASSERT_TRUE(reached([&] {
        return rowData(chats, key, ChatsListModel::UnreadRole).toInt() == 3
            && rowData(chats, key, ChatsListModel::SecondLineRole).toString().contains(text);
    })) << rowData(chats, key, ChatsListModel::SecondLineRole).toString().toStdString();
    int firstConversation = -1;
    for (int row = 0; row < chats->model().rowCount() && firstConversation < 0; ++row) {
        if (chats->model().kindAt(row) == ChatsListModel::Kind::conversation)
            firstConversation = row;
    }
    EXPECT_EQ(rowOf(chats, key), firstConversation);
}

TEST_F(MessagesTabPlatformJourneyTest, TheTabListsTheC2cConversationsOnceTheirGuardsAreRead)
{
    // C2C conversations stay hidden until the platform's guards of ended chats were read once.
    signInAs(kFirstPhone);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(chats);
    const QString withYizhou = QStringLiteral("c2c:") + kYizhouImId;
    const QString withManman = QStringLiteral("c2c:") + kManmanImId;
    ASSERT_TRUE(reached([&] { return rowOf(chats, withYizhou) >= 0 && rowOf(chats, withManman) >= 0; }));
    EXPECT_EQ(rowData(chats, withYizhou, ChatsListModel::TitleRole).toString(), QStringLiteral("陈一舟"));
    EXPECT_EQ(rowData(chats, withYizhou, ChatsListModel::UnreadRole).toInt(), 1);
    EXPECT_EQ(rowData(chats, withManman, ChatsListModel::TitleRole).toString(), QStringLiteral("漫漫"));
    EXPECT_LT(rowOf(chats, withYizhou), rowOf(chats, withManman)) << "the newer conversation comes first";
}

TEST_F(MessagesTabPlatformJourneyTest, TheNotificationCenterOpensFromItsRowWithTheAccountsNotifications)
{
    signInAs(kFirstPhone);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(chats);
    ASSERT_TRUE(openNotificationCenter(chats));
    screenshot(QStringLiteral("notification-center"));
}

} // namespace
} // namespace e2e
