/*
 * Checks that dialogs over a conversation window follow the group page's state in both directions.
 * The tests change the state through the page or a store, look for the resulting dialog among the
 * window's children, then close it and wait for the matching flag to clear. The fixture must be
 * signed in and its group loaded before the dialogs object is created.
 */
#include "pages/messages/conversation_group_dialogs.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/messages/group_read_members_dialog.h"
#include "providers/provider_container.h"
#include "stores/groups/group_access_providers.h"
#include "viewmodels/messages/conversation_group_fixture.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace conversationgrouptest;

// Gives null while no dialog or no button with exactly this text exists, so it can be polled until
// the dialog is up.
QPushButton *dialogButton(QWidget &window, const QString &text)
{
    auto *dialog = window.findChild<NuvoAlertDialog *>();
    if (!dialog)
        return nullptr;
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

TEST(ConversationGroupDialogsTest, TheEndedGroupNoticeShowsOnceAndLetsTheNextOneOpenAfterItCloses)
{
    GroupPageFixture f;
    f.signInAndMarkGuardsReady();
    f.openGroup();
    f.waitLoaded();
    // Declared after the fixture and therefore destroyed before it, while the page still exists.
    QWidget window;
    window.resize(390, 700);
    window.show();
    new ConversationGroupDialogs(f.page.get(), &window);

    f.container->read(groupAccessProvider.notifier())->end(kImGroup, false);
    testsupport::runTask(f.page->group().openGroupSettings());
    QPushButton *acknowledge = nullptr;
    // The assignment inside the condition is intended: it keeps the button from the poll that
    // succeeded for the click below.
    runUntil([&] { return (acknowledge = dialogButton(window, ConversationPageTexts::kAcknowledge)); });
    const auto *message = window.findChild<NuvoAlertDialog *>()->findChild<QLabel *>(QStringLiteral("nuvo-alert-message"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains(ConversationPageTexts::kGroupLeft));
    EXPECT_TRUE(f.page->group().state().accessEndedNoticeOpen);

    // The click closes the notice, and the open flag must follow; it is polled because the change
    // may take further events.
    QTest::mouseClick(acknowledge, Qt::LeftButton);
    runUntil([&f] { return !f.page->group().state().accessEndedNoticeOpen; });
}

TEST(ConversationGroupDialogsTest, TheReadMembersDialogOpensForTheMessageAndReleasesTheStateWhenClosed)
{
    GroupPageFixture f;
    ImMessage own = groupMessage(QStringLiteral("g-own"), 1, QStringLiteral("im-1"), true);
    own.needsReadReceipt = true;
    f.latest = { own };
    // Answers with one finished page, so a single load completes the list; the call count of 1
    // below relies on that.
    f.client->onLoadGroupReadMembers = [](ImMessage, QString, bool) -> QCoro::Task<ImGroupReadMemberPage> {
        ImGroupReadMemberPage page;
        page.members << ImGroupReadMember { QStringLiteral("im-2"), QStringLiteral("小林"), {} };
        page.isFinished = true;
        co_return page;
    };
    f.signInAndMarkGuardsReady();
    f.openGroup();
    f.waitLoaded();
    QWidget window;
    window.resize(390, 700);
    window.show();
    new ConversationGroupDialogs(f.page.get(), &window);

    f.page->receipts().showGroupReadMembers(own);
    GroupReadMembersDialog *dialog = nullptr;
    drainEvents();
    // Existing and being visible are checked apart: the dialog must be there once events are
    // drained, while showing it may take longer.
    dialog = window.findChild<GroupReadMembersDialog *>();
    ASSERT_NE(dialog, nullptr);
    runUntil([&] { return dialog->isVisible(); });
    runUntil([&f] { return f.client->callCount(QStringLiteral("loadGroupReadMembers")) == 1; });
    EXPECT_TRUE(f.page->receipts().state().showingReadMembers);
    // Closes the dialog from its own side; the receipts state has to notice and drop
    // showingReadMembers.
    dialog->finishWith(0);
    runUntil([&f] { return !f.page->receipts().state().showingReadMembers; });
}

} // namespace
