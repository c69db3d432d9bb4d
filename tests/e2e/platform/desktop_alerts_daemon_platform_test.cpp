// The desktop notification of a received message against the desktop's own notification daemon (dunst, on an X
// server and a session bus of the test's own), where the machine has one: shown by the daemon, clicked there.
#include "e2e/platform/chat_platform_journey.h"
#include "support/desktop_notification_daemon.h"
#include "support/private_session_bus.h"
#include "support/run_task.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_connection_controller.h"

namespace e2e {
namespace {

class DesktopAlertsDaemonJourneyTest : public ChatPlatformJourneyTest {
protected:
    static void SetUpTestSuite()
    {
        if (!testsupport::DesktopNotificationDaemon::isAvailable())
            return;
        bus = new testsupport::PrivateSessionBus;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        daemon = new testsupport::DesktopNotificationDaemon(bus->address());
    }
    static void TearDownTestSuite()
    {
        delete daemon;
        daemon = nullptr;
        delete bus;
        bus = nullptr;
    }
    void SetUp() override
    {
        if (!daemon)
            GTEST_SKIP() << "no dunst and Xvfb on this machine";
        ASSERT_TRUE(daemon->isRunning());
        ChatPlatformJourneyTest::SetUp();
    }

    static inline testsupport::PrivateSessionBus *bus = nullptr;
    static inline testsupport::DesktopNotificationDaemon *daemon = nullptr;
};

TEST_F(DesktopAlertsDaemonJourneyTest, TheDaemonShowsAReceivedMessageAndItsClickOpensTheMessages)
{
    signInAs(kFirstPhone);
    ASSERT_TRUE(showsHome());
    ASSERT_EQ(daemon->displayedCount(), 0);
    // A message sent before the client is logged in to the chat service comes with the history, not as news.
    ASSERT_TRUE(reached([&] { return container().read(imConnectionStateProvider) == ImConnectionState::Connected; }));
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    yizhou.send(QStringLiteral("小雨，周末一起去看展吗"), kXiaoyuImId);

    ASSERT_TRUE(reached([&] { return daemon->displayedCount() == 1; }));
    const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
    if (!folder.isEmpty())
        daemon->saveScreen(folder + QStringLiteral("/desktop-alerts-daemon-screen.png"));
    ASSERT_NE(QUrl(router()->currentLocation()).path(), QStringLiteral("/messages"));

    daemon->clickNewest();
    ASSERT_TRUE(reached([&] {
        return QUrl(router()->currentLocation()).path() == QStringLiteral("/messages") && shown<MessagesPage>(window.get());
    }));
    ASSERT_TRUE(reached([&] { return daemon->displayedCount() == 0; })) << "a clicked notification closes";
    screenshot(QStringLiteral("desktop-alerts-daemon-messages"));
}

} // namespace
} // namespace e2e
