/*
 * Sends two messages from a one-to-one page, one allowed and one refused, and follows both into
 * the page's state. The fake server decides through a flag the test flips between the sends. The
 * first message must reach the peer's account; the second must leave a failed copy with a notice
 * after it. That failed copy is then used to open the failure dialog, which the test reads and
 * closes.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/messages/conversation_composer.h"
#include "components/messages/message_timeline_view.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;

NuvoAlertDialog *shownAlert()
{
    // Searches all widgets of the application, so it does not matter which parent the dialog was
    // given. Hidden dialogs are passed over, and null means that none is showing.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<NuvoAlertDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Typing and sending on the page reaches the peer through the local chat service; a refused peer gets the red
// notice, and the failed copy's mark opens the failure dialog.
TEST(ConversationPageSendingPageTest, SendsFromTheComposerAndExplainsAFailedCopy)
{
    ConversationPageRouterFixture f;
    bool canSend = true;
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c_send_authorizations/im-2"),
        [&canSend](const testsupport::RecordedRequest &) {
            return FakeResponse::envelope(Json { { "can_send", canSend } });
        });
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);

    // Emitting sendRequested skips the typing, so the controller is given the same text by hand.
    // Without it, the later check that the text was cleared would prove nothing.
    page->mentionController()->setText(QStringLiteral("你好，二号"));
    Q_EMIT page->composer()->sendRequested(QStringLiteral("你好，二号"));
    runUntil([page] {
        const auto &messages = page->state().history().state().messages;
        // The history starts empty, so this is checked before last() is read.
        return !messages.isEmpty() && messages.last().deliveryState == ImMessageDeliveryState::Sent;
    });
    EXPECT_EQ(page->state().history().state().messages.last().text, QStringLiteral("你好，二号"));
    EXPECT_TRUE(page->mentionController()->text().isEmpty());
    // One unread message on the peer's side shows that the text arrived at the service and was not
    // just marked as sent on the page.
    EXPECT_EQ(f.service->totalUnread(QStringLiteral("im-2")), 1);

    canSend = false;
    page->mentionController()->setText(QStringLiteral("还在吗"));
    Q_EMIT page->composer()->sendRequested(QStringLiteral("还在吗"));
    runUntil([page] { return !page->state().sending().state().sending; });
    drainEvents();
    const auto &messages = page->state().history().state().messages;
    // The sent message, the failed copy and the notice make three.
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(messages.last().text, QStringLiteral("您不是对方好友，请添加后重试！"));
    ImMessage failed;
    for (const ImMessage &message : messages) {
        // The failed copy is found by its local id. The last match wins, which gives the newer
        // message if more than one has this prefix; with no match, the state check below is what
        // has to catch it.
        if (message.id.startsWith(QStringLiteral("local-text:")))
            failed = message;
    }
    ASSERT_EQ(failed.deliveryState, ImMessageDeliveryState::Failed);
    // The same notice must also have reached the timeline's input, not just the history state.
    EXPECT_EQ(page->timeline()->input().messages.last().text, QStringLiteral("您不是对方好友，请添加后重试！"));

    Q_EMIT page->timeline()->failureRequested(failed);
    runUntil([] { return shownAlert() != nullptr; });
    NuvoAlertDialog *dialog = shownAlert();
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    // The title has to match a whole label, while the reason may be part of a longer one, so the
    // second check searches the joined text.
    EXPECT_TRUE(texts.contains(QStringLiteral("消息未发送"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("暂时无法获取具体失败原因。"))) << texts.join(u'|').toStdString();
    // A second click while it shows opens nothing more.
    Q_EMIT page->timeline()->failureRequested(failed);
    drainEvents();
    // Counts the alerts, since shownAlert stops at the first and could not tell one from two.
    int visible = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<NuvoAlertDialog *>(widget) && widget->isVisible())
            ++visible;
    }
    EXPECT_EQ(visible, 1);
    dialog->finishWith(NuvoAlertDialog::kConfirmed);
    // Waits until the page has finished with the dialog, so its flow is not still running when the
    // fixture is torn down.
    runUntil([page] { return !page->state().sending().state().showingFailure; });
}

} // namespace
