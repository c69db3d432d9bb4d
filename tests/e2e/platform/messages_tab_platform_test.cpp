// The messages tab against the local platform: the sample world's conversations in the order of their activity
// with their unread counts, a new message that lifts its row, and the notification center opened from its row.
#include "pages/auth/login_page.h"
#include "pages/messages/notification_center_page.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/auth/session_termination_coordinator.h"
#include "support/run_task.h"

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

// Signing out ends the chat login on the service too; signing in again logs in to chat with a fresh signature,
// and a peer's message reaches the chats list.
TEST_F(MessagesTabPlatformJourneyTest, AfterSigningOutAndInAgainTheChatLogsInAnew)
{
    signInAs(kFirstPhone);
    const auto connected = [&] { return container().read(imConnectionStateProvider) == ImConnectionState::Connected; };
    ASSERT_TRUE(reached(connected));
    const std::shared_ptr<SessionTerminationCoordinator> coordinator
        = container().read(sessionTerminationCoordinatorProvider.notifier());
    (void)testsupport::runTask(coordinator->terminate());
    ASSERT_TRUE(reached([&] { return shown<LoginPage>(window.get()) != nullptr; }));

    LoginPage *login = shown<LoginPage>(window.get());
    login->phoneField()->lineEdit()->clear();
    QTest::keyClicks(login->phoneField()->lineEdit(), kFirstPhone);
    login->credentialField()->lineEdit()->clear();
    QTest::keyClicks(login->credentialField()->lineEdit(), kSamplePassword);
    if (!login->agreement()->toggle()->isChecked())
        click(login->agreement()->toggle());
    click(shownButton(login, QStringLiteral("登录")));
    waitFor([&] { return showsHome(); });
    ASSERT_TRUE(reached(connected));

    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(chats);
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    const QString text = QStringLiteral("重新登录后也能收到");
    yizhou.send(text, {}, QStringLiteral("@TGS#301"));
    ASSERT_TRUE(reached([&] {
        const int row = rowOf(chats, QStringLiteral("group:@TGS#301"));
        return row >= 0 && chats->model().index(row).data(ChatsListModel::SecondLineRole).toString().contains(text);
    }));
}

} // namespace
} // namespace e2e
