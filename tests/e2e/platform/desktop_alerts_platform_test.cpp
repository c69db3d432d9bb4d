// Desktop notifications of the running application against the local platform, over a session bus of the test's
// own with a notification service of the test's own on it: the application's notifier is the real freedesktop one.
#include "e2e/platform/chat_platform_journey.h"
#include "main/desktop_alert_bindings.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "pages/messages/notification_center_page.h"
#include "support/private_session_bus.h"
#include "support/run_task.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_connection_controller.h"

namespace e2e {
namespace {

class DesktopAlertsPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // One bus for the process: the session bus connection, once opened, stays the process's.
    static void SetUpTestSuite()
    {
        bus = new testsupport::PrivateSessionBus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(bus->isRunning());
        notifications = std::make_unique<testsupport::FakeNotificationService>(bus->address());
        ASSERT_TRUE(notifications->isRegistered());
        ChatPlatformJourneyTest::SetUp();
    }
    void TearDown() override
    {
        ChatPlatformJourneyTest::TearDown();
        notifications.reset();
    }

    // A shown button of that text in any window (a dialog may be a window of its own).
    [[nodiscard]] static QAbstractButton *dialogButton(const QString &text)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (button && button->isVisible() && button->text() == text)
                return button;
        }
        return nullptr;
    }

    [[nodiscard]] QString location() const { return QUrl(router()->currentLocation()).path(); }

    // The notification center from the messages tab's system row, its first row opened in the details dialog.
    void openNotificationDetails()
    {
        ChatsTab *chats = openMessagesTab();
        ASSERT_TRUE(chats);
        screenshot(QStringLiteral("desktop-alerts-messages-tab"));
        NotificationCenterPage *center = openNotificationCenter(chats, 1);
        ASSERT_TRUE(center);
        screenshot(QStringLiteral("desktop-alerts-notification-center"));
        // A notification without a page of its own opens in the details dialog; one with a page is left again.
        const QString centerLocation = router()->currentLocation();
        QAbstractButton *understood = nullptr;
        for (int row = 0; row < std::min(8, center->listView()->model()->rowCount()) && !understood; ++row) {
            QAbstractItemView *list = center->listView();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
            (void)reached([&] {
                understood = dialogButton(QStringLiteral("我知道了"));
                return understood || router()->currentLocation() != centerLocation;
            });
            if (!understood && router()->currentLocation() != centerLocation) {
                router()->go(centerLocation);
                ASSERT_TRUE(reached([&] {
                    center = shown<NotificationCenterPage>(window.get());
                    return center && center->listView()->model() && center->listView()->model()->rowCount() > row + 1;
                }));
            }
        }
        ASSERT_TRUE(understood) << "no notification opened its details";
        screenshot(QStringLiteral("desktop-alerts-notification-details"));
        click(understood);
    }

    static inline testsupport::PrivateSessionBus *bus = nullptr;
    std::unique_ptr<testsupport::FakeNotificationService> notifications;
};

TEST_F(DesktopAlertsPlatformJourneyTest, AMessageFromAnotherAccountRaisesOneNotificationWhoseClickOpensTheMessages)
{
    signInAs(kFirstPhone);
    ASSERT_TRUE(showsHome());
    // A message sent before the client is logged in to the chat service comes with the history, not as news.
    ASSERT_TRUE(reached([&] { return container().read(imConnectionStateProvider) == ImConnectionState::Connected; }));
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    const QString text = QStringLiteral("小雨，明早八点地铁站见");
    yizhou.send(text, kXiaoyuImId);

    ASSERT_TRUE(reached([&] { return notifications->notifications().size() == 1; }))
        << container().read(diagnosticErrorsProvider)->alerts().entries().join(QLatin1Char(' ')).toStdString();
    const testsupport::FakeNotification raised = notifications->notifications().constFirst();
    EXPECT_EQ(raised.appName, QStringLiteral("MaroVane"));
    EXPECT_EQ(raised.summary, QStringLiteral("MaroVane 新消息"));
    EXPECT_EQ(raised.body, QStringLiteral("你收到一条新消息"));
    EXPECT_TRUE(raised.actions.contains(QStringLiteral("default")));
    EXPECT_TRUE(raised.hints.value(QStringLiteral("suppress-sound")).toBool()) << "the window is in front";
    ASSERT_NE(location(), QStringLiteral("/messages"));

    notifications->click(raised.id);
    ASSERT_TRUE(reached([&] { return location() == QStringLiteral("/messages") && shown<MessagesPage>(window.get()); }));
    ChatsTab *chats = shown<MessagesPage>(window.get())->chatsTab();
    ASSERT_TRUE(chats);
    ASSERT_TRUE(reached([&] { return rowOf(chats, QStringLiteral("c2c:") + kYizhouImId) >= 0; }));
    // The tab has slid into place.
    ASSERT_TRUE(reached([&] { return chats->mapTo(window.get(), QPoint(0, 0)).x() == 0; }));
    screenshot(QStringLiteral("desktop-alerts-messages"));
    EXPECT_EQ(notifications->notifications().size(), 1) << "one message, one notification";

    openNotificationDetails();
}

TEST_F(DesktopAlertsPlatformJourneyTest, AFriendRequestPolledFromTheStreamRaisesTheFriendsNotificationAndOpensTheRequests)
{
    signInAs(kFirstPhone);
    ASSERT_TRUE(showsHome());
    // The first poll only learns where the stream stands; a request after it is news.
    ASSERT_TRUE(reached([&] {
        const auto sync = container().read(desktopSocialNotificationSyncProvider);
        return sync && sync->cursor().has_value();
    }));
    const QString token = signedInToken(QStringLiteral("13800000005"));
    const Json sent = platformRequest("POST", QStringLiteral("/api/v1/friend_requests"),
        Json { { "user_id", 10001 }, { "request_message", "王大厨想认识你" } }, token);
    ASSERT_EQ(JsonRead::lenientInt(sent, "code", -1), 0) << sent.dump();
    testsupport::runTask(container().read(desktopSocialNotificationSyncProvider)->trigger());

    ASSERT_TRUE(reached([&] { return notifications->notifications().size() == 1; }));
    const testsupport::FakeNotification raised = notifications->notifications().constFirst();
    EXPECT_EQ(raised.summary, QStringLiteral("MaroVane 事务通知"));
    EXPECT_EQ(raised.body, QStringLiteral("你有新的好友事务，请打开查看"));
    notifications->click(raised.id);
    ASSERT_TRUE(reached([&] { return location() == QStringLiteral("/friends/requests"); }));
    screenshot(QStringLiteral("desktop-alerts-friend-requests"));
}

} // namespace
} // namespace e2e
