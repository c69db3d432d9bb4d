/*
 * Checks what the page does with two requests from its timeline: the action menu for a message and
 * a click on a link. The test emits the timeline's signals itself, then looks in the page's window
 * for the widget that should appear. The menu is opened twice, once to reply and once to report,
 * and the link step follows after the report screen is closed.
 */
#include "pages/messages/conversation_page_router_fixture.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/messages/conversation_message_action_menu.h"
#include "components/messages/message_timeline_view.h"
#include "pages/report/report_target_page.h"
#include "viewmodels/report/report_target_view_model.h"
#include "platform/clipboard/clipboard_gate.h"
#include "utils/chat_message_links.h"

#include <QFrame>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace conversationpageroutertest;

// Labels come in findChildren order, the same order the test uses to pick cells by index.
// Comparing the full list therefore also pins down what at(2) and at(3) click.
QStringList conversationMenuLabels(const ConversationMessageActionMenu *menu)
{
    QStringList labels;
    for (const QToolButton *cell : menu->panel()->findChildren<QToolButton *>())
        labels << cell->text();
    return labels;
}

// A secondary click on a row opens the floating menu next to the pointer; its entry runs on the page once the
// menu has closed; a click on a link asks before an outside site opens.
TEST(ConversationPageMenuTest, RowMenuAndLinkClicksReachThePage)
{
    ClipboardGate::setConsentTest([] { return true; });
    ConversationPageRouterFixture f;
    f.sendFromPeer(QStringLiteral("早上好，看看 www.example.org/news"));
    f.startRouter();
    ConversationPage *page = f.open(QStringLiteral("/conversations/c2c/im-2"));
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->state().history().state().messages.isEmpty());
    const ImMessage message = page->state().history().state().messages.last();

    // The signal carries a global position, so the page's point (200, 500) is mapped first.
    Q_EMIT page->timeline()->actionsRequested(message, page->mapToGlobal(QPoint(200, 500)));
    drainEvents();
    auto *menu = page->window()->findChild<ConversationMessageActionMenu *>();
    ASSERT_TRUE(f.isShown(menu));
    EXPECT_EQ(conversationMenuLabels(menu),
        (QStringList { QStringLiteral("复制"), QStringLiteral("删除"), QStringLiteral("回复"), QStringLiteral("举报") }));
    EXPECT_LT(menu->panel()->geometry().bottom(), page->window()->mapFromGlobal(page->mapToGlobal(QPoint(200, 500))).y())
        << "the menu opens above the pointer when there is room";

    // Index 2 is "回复" in the list checked above.
    menu->panel()->findChildren<QToolButton *>().at(2)->click();
    drainEvents();
    ASSERT_TRUE(page->state().sending().state().replyTarget);
    EXPECT_EQ(page->state().sending().state().replyTarget->id, message.id);
    // The first menu has to be gone, or the next findChild could return it in place of the new
    // one.
    EXPECT_EQ(page->window()->findChild<ConversationMessageActionMenu *>(), nullptr);

    // "举报" opens the report screen for the message.
    Q_EMIT page->timeline()->actionsRequested(message, page->mapToGlobal(QPoint(200, 500)));
    drainEvents();
    menu = page->window()->findChild<ConversationMessageActionMenu *>();
    ASSERT_TRUE(f.isShown(menu));
    menu->panel()->findChildren<QToolButton *>().at(3)->click();
    runUntil([page] { return page->window()->findChild<ReportTargetPage *>() != nullptr; });
    auto *report = page->window()->findChild<ReportTargetPage *>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->viewModel()->args().title, QStringLiteral("举报消息"));
    report->close(false);
    drainEvents();

    // value(0) gives an empty link when the parser finds none, which the next check reports
    // without reading past the end of the list.
    const ChatMessageLink link = parseChatMessageLinks(message.text).value(0);
    ASSERT_FALSE(link.text.isEmpty());
    Q_EMIT page->timeline()->linkActivated(message, link);
    drainEvents();
    auto *warning = page->window()->findChild<NuvoAlertDialog *>();
    ASSERT_TRUE(f.isShown(warning));
    warning->reject();
    drainEvents();
    ClipboardGate::setConsentTest({});
}

} // namespace
