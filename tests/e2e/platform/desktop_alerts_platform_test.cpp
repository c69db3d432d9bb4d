// Desktop notifications of the running application against the local platform, over a session bus of the test's
// own with a notification service of the test's own on it: the application's notifier is the real freedesktop one.
#include "components/common/nuvo_alert_dialog.h"
#include "components/membership/appearance_tiles.h"
#include "e2e/platform/chat_platform_journey.h"
#include "main/desktop_alert_bindings.h"
#include "pages/membership/membership_editor_page.h"
#include "pages/membership/membership_module_gate.h"
#include "pages/membership/membership_support_form_page.h"
#include "pages/messages/notification_center_page.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "support/private_session_bus.h"
#include "support/run_task.h"
#include "viewmodels/membership/appearance_editor.h"
#include "viewmodels/membership/membership_editor_state.h"
#include "viewmodels/membership/membership_support_form_state.h"

#include <QPlainTextEdit>
#include <QPushButton>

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

    // The avatar editor ("/membership/appearance") once it has read the appearance.
    MembershipEditorPage *openAppearanceEditor()
    {
        router()->go(QStringLiteral("/membership/appearance"));
        MembershipEditorPage *page = nullptr;
        (void)reached([&] {
            auto *gate = dynamic_cast<MembershipModuleGate *>(router()->currentPage());
            page = gate ? qobject_cast<MembershipEditorPage *>(gate->child()) : nullptr;
            return page && page->isVisible() && page->state()->editor().phase() == AppearancePhase::ready;
        });
        return page;
    }

    // The visible dialog of that name (the leave question), or null.
    [[nodiscard]] NuvoAlertDialog *shownDialog(const QString &name) const
    {
        for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>(name))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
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

// A message notification clicked while the avatar editor holds a changed frame: the router asks the editor before the
// messages replace it, "继续编辑" keeps the page and its draft, "放弃更改" drops the draft and opens the messages.
TEST_F(DesktopAlertsPlatformJourneyTest, AClickedNotificationAsksTheChangedAppearanceEditorBeforeLeavingIt)
{
    signInAs(kFirstPhone);
    ASSERT_TRUE(showsHome());
    ASSERT_TRUE(reached([&] { return container().read(imConnectionStateProvider) == ImConnectionState::Connected; }));
    MembershipEditorPage *editor = openAppearanceEditor();
    ASSERT_TRUE(editor);
    AppearanceEditor &appearance = editor->state()->editor();
    ASSERT_TRUE(reached([&] {
        if (appearance.dirty())
            return true;
        for (AppearanceFrameTile *tile : editor->findChildren<AppearanceFrameTile *>(QStringLiteral("frame-choice-member_frame_05")))
            if (tile->isVisible() && tile->button()->isEnabled())
                click(tile->button());
        return appearance.dirty();
    }));

    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    yizhou.send(QStringLiteral("小雨，装扮选好了吗"), kXiaoyuImId);
    ASSERT_TRUE(reached([&] { return notifications->notifications().size() == 1; }));
    const testsupport::FakeNotification raised = notifications->notifications().constFirst();

    notifications->click(raised.id);
    NuvoAlertDialog *ask = nullptr;
    ASSERT_TRUE(reached([&] { return (ask = shownDialog(QStringLiteral("membership-editor-leave-dialog"))) != nullptr; }));
    ASSERT_TRUE(shownButton(ask, QStringLiteral("放弃更改")) && shownButton(ask, QStringLiteral("继续编辑")));
    // Leaving is a red outlined button and staying a text button: neither is the filled default.
    EXPECT_EQ(shownButton(ask, QStringLiteral("放弃更改"))->property("nuvoAlertAction").toString(), QStringLiteral("outlined"));
    EXPECT_EQ(shownButton(ask, QStringLiteral("继续编辑"))->property("nuvoAlertAction").toString(), QStringLiteral("text"));
    screenshot(QStringLiteral("desktop-alerts-appearance-leave-question"));
    click(shownButton(ask, QStringLiteral("继续编辑")));
    ASSERT_TRUE(reached([&] { return !shownDialog(QStringLiteral("membership-editor-leave-dialog")) && !editor->state()->leaveDialogOpen(); }));
    EXPECT_EQ(location(), QStringLiteral("/membership/appearance"));
    EXPECT_EQ(appearance.draft()->frameId, QStringLiteral("member_frame_05"));

    notifications->click(raised.id);
    ASSERT_TRUE(reached([&] { return (ask = shownDialog(QStringLiteral("membership-editor-leave-dialog"))) != nullptr; }));
    click(shownButton(ask, QStringLiteral("放弃更改")));
    ASSERT_TRUE(reached([&] { return location() == QStringLiteral("/messages") && shown<MessagesPage>(window.get()); }));
    EXPECT_FALSE(appearance.dirty());
}

// A message notification clicked while the support form holds a typed question: the router asks the form before the
// messages replace it, "继续编辑" keeps the page and the text, "放弃本次草稿" empties the draft and opens the messages.
TEST_F(DesktopAlertsPlatformJourneyTest, AClickedNotificationAsksTheSupportFormAboutItsUnsentQuestion)
{
    signInAs(kFirstPhone);
    ASSERT_TRUE(showsHome());
    ASSERT_TRUE(reached([&] { return container().read(imConnectionStateProvider) == ImConnectionState::Connected; }));
    router()->go(QStringLiteral("/membership/help"));
    MembershipSupportFormPage *form = nullptr;
    ASSERT_TRUE(reached([&] {
        form = qobject_cast<MembershipSupportFormPage *>(router()->currentPage());
        return form && form->isVisible() && form->state().controller().editable() && !form->state().controller().loading();
    }));
    const QPointer<MembershipSupportFormPage> formShown(form);
    const QString question = QStringLiteral("昨天续费后会员没有延长");
    form->messageField()->setFocus();
    // Chinese comes in through the input method as committed text.
    form->messageField()->insertPlainText(question);
    ASSERT_TRUE(reached([&] { return form->state().controller().message() == question; }));

    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    yizhou.send(QStringLiteral("小雨，问题发出去了吗"), kXiaoyuImId);
    ASSERT_TRUE(reached([&] { return notifications->notifications().size() == 1; }));
    const testsupport::FakeNotification raised = notifications->notifications().constFirst();

    notifications->click(raised.id);
    NuvoAlertDialog *ask = nullptr;
    ASSERT_TRUE(reached([&] { return (ask = shownDialog(QStringLiteral("support-form-leave-dialog"))) != nullptr; }));
    ASSERT_TRUE(shownButton(ask, QStringLiteral("放弃本次草稿")) && shownButton(ask, QStringLiteral("继续编辑")));
    screenshot(QStringLiteral("desktop-alerts-support-form-leave-question"));
    click(shownButton(ask, QStringLiteral("继续编辑")));
    ASSERT_TRUE(reached([&] { return !shownDialog(QStringLiteral("support-form-leave-dialog")) && !form->state().leaving(); }));
    EXPECT_EQ(location(), QStringLiteral("/membership/help"));
    EXPECT_EQ(router()->currentPage(), form);
    EXPECT_EQ(form->messageField()->toPlainText(), question);

    notifications->click(raised.id);
    ASSERT_TRUE(reached([&] { return (ask = shownDialog(QStringLiteral("support-form-leave-dialog"))) != nullptr; }));
    click(shownButton(ask, QStringLiteral("放弃本次草稿")));
    ASSERT_TRUE(reached([&] { return location() == QStringLiteral("/messages") && shown<MessagesPage>(window.get()); }));
    EXPECT_FALSE(formShown) << "the form went with the navigation";
}

} // namespace
} // namespace e2e
