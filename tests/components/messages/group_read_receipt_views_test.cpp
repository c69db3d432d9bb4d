/*
 * Tests the read count under one's own group messages and the dialog that lists who has read them.
 * Both take their numbers from a shared read state: the tests apply a receipt to it and expect the
 * widgets to follow without being rebuilt. The dialog test swaps page loading and time for a
 * controlled source and a fake clock. This lets it hold a page back, reach the waiting mode and
 * then let the page arrive late.
 */
#include "components/messages/group_read_members_dialog.h"
#include "components/messages/group_read_receipt_label.h"

#include "async/completer.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/messages/group_read_receipt_style.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/messages/group_read_state.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const QString kViewsGroup = QStringLiteral("@TGS#1");

// Sets what the label asks for: one's own message in the right group, with receipts wanted. The
// last checks of the label test change one of these at a time.
ImMessage ownGroupMessage(const QString &id)
{
    ImMessage message;
    message.id = id;
    message.conversationKey = ImConversationKey::group(kViewsGroup);
    message.isMine = true;
    message.needsReadReceipt = true;
    message.deliveryState = ImMessageDeliveryState::Sent;
    return message;
}

TEST(GroupReadReceiptLabelTest, ShowsTheCountInTheColourOfItsState)
{
    // The label and later the dialog are given a pointer to this state, so it has to exist as long
    // as they use it.
    GroupReadState state(kViewsGroup);
    int taps = 0;
    GroupReadReceiptLabel label(ownGroupMessage(QStringLiteral("m1")), &state, [&taps] { ++taps; });
    EXPECT_TRUE(label.isHidden()); // no receipt yet
    const QLabel *text = label.findChild<QLabel *>(QStringLiteral("group_message_read_m1"));
    ASSERT_NE(text, nullptr);

    // The numbers are read and unread: 4 and 1 show 4人已读 in the colour for partly read. With 5 and
    // 0 nobody is left, so the colour changes to that for all read.
    state.apply(ImGroupReadReceipt { kViewsGroup, QStringLiteral("m1"), 4, 1 });
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.text(), QStringLiteral("4人已读"));
    EXPECT_FALSE(text->property("allRead").toBool());
    // The style sheet holds the colour as text, so the test looks for the colour's name in it.
    EXPECT_TRUE(text->styleSheet().contains(GroupReadReceiptStyle::standard().partlyRead.name()));
    state.apply(ImGroupReadReceipt { kViewsGroup, QStringLiteral("m1"), 5, 0 });
    EXPECT_EQ(label.text(), QStringLiteral("5人已读"));
    EXPECT_TRUE(text->styleSheet().contains(GroupReadReceiptStyle::standard().allRead.name()));

    // Another group's conversation, someone else's message, a message without receipts: nothing.
    ImMessage elsewhere = ownGroupMessage(QStringLiteral("m1"));
    elsewhere.conversationKey = ImConversationKey::group(QStringLiteral("@TGS#2"));
    ImMessage others = ownGroupMessage(QStringLiteral("m1"));
    others.isMine = false;
    ImMessage noReceipts = ownGroupMessage(QStringLiteral("m1"));
    noReceipts.needsReadReceipt = false;
    // The state does hold a receipt for m1, so each missing text is due to the one field that was
    // changed.
    for (const ImMessage &message : { elsewhere, others, noReceipts })
        EXPECT_FALSE(GroupReadReceiptLabel::textFor(message, &state));
}

TEST(GroupReadMembersDialogTest, NamesPreferTheRemark)
{
    const ImGroupReadMember member { QStringLiteral("u1"), QStringLiteral(" 小明 "), QString() };
    // The remark comes first and then the nickname, both trimmed. A nickname that is blank or just
    // repeats the user id is no name, so 群成员 is shown instead.
    EXPECT_EQ(GroupReadMembersDialog::memberName(member, QStringLiteral(" 老王 ")), QStringLiteral("老王"));
    EXPECT_EQ(GroupReadMembersDialog::memberName(member, QString()), QStringLiteral("小明"));
    EXPECT_EQ(GroupReadMembersDialog::memberName({ QStringLiteral("u1"), QStringLiteral("u1"), {} }, {}),
        QStringLiteral("群成员"));
    EXPECT_EQ(GroupReadMembersDialog::memberName({ QStringLiteral("u1"), QStringLiteral("  "), {} }, {}),
        QStringLiteral("群成员"));
}

TEST(GroupReadMembersDialogTest, DrawsTheListsTheirCountsAndTheWaitingMode)
{
    testsupport::FakeClock clock;
    QWidget window;
    window.resize(390, 844);
    window.show();
    GroupReadState state(kViewsGroup);
    // Holds the second page back until complete is called, so that the test can look at the dialog
    // while the call is pending.
    Completer<ImGroupReadMemberPage> second;
    int pageCalls = 0;
    GroupReadMembersController::Sources sources;
    sources.loadPage = [&](bool, QString) -> QCoro::Task<ImGroupReadMemberPage> {
        // The first call answers at once with two members and the token 9 for a next page, which
        // is why the button for more is shown. Later calls wait for the completer.
        if (++pageCalls == 1) {
            co_return ImGroupReadMemberPage { { { QStringLiteral("u1"), QStringLiteral("小明"), QString() },
                                                  { QStringLiteral("u2"), QStringLiteral("u2"), QString() } },
                QStringLiteral("9"), false };
        }
        auto waiting = second.future();
        co_return co_await std::move(waiting);
    };
    // Refreshing does nothing here, so the counts stay unknown until the test applies a receipt
    // itself.
    sources.refreshCounts = []() -> QCoro::Task<void> { co_return; };
    sources.isActive = [] { return true; };
    // The callback gives a remark for u2 only. The nickname of u2 equals its id, so without the
    // remark the row would read 群成员.
    auto *dialog = new GroupReadMembersDialog(&window, QStringLiteral("m1"), &state, sources,
        [](const QString &id) { return id == QLatin1String("u2") ? QStringLiteral("备注二") : QString(); }, clock);
    dialog->open();
    testsupport::drainEvents();
    const auto *readTab = dialog->findChild<QPushButton *>(QStringLiteral("group-read-tab-read"));
    const auto *unreadTab = dialog->findChild<QPushButton *>(QStringLiteral("group-read-tab-unread"));
    // Until a receipt arrives the tabs show a dash and not 0, since the counts are unknown.
    EXPECT_EQ(readTab->text(), QStringLiteral("已读（—）"));
    EXPECT_EQ(unreadTab->text(), QStringLiteral("未读（—）"));
    state.apply(ImGroupReadReceipt { kViewsGroup, QStringLiteral("m1"), 2, 7 });
    EXPECT_EQ(readTab->text(), QStringLiteral("已读（2）"));
    EXPECT_EQ(unreadTab->text(), QStringLiteral("未读（7）"));
    const auto *list = dialog->findChild<QListView *>(QStringLiteral("group-read-list"));
    ASSERT_EQ(list->model()->rowCount(), 2);
    // The surface was fitted to the rows as they came: measuring again once every layout has run changes nothing.
    const int fitted = dialog->surface()->height();
    testsupport::drainEvents();
    dialog->refitContent();
    EXPECT_EQ(dialog->surface()->height(), fitted);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("小明"));
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("备注二"));
    EXPECT_LE(list->maximumHeight(), GroupReadReceiptStyle::standard().listMaxHeight);
    // The first page was loaded before the receipt brought its counts, and the dialog now marks
    // the list as outdated.
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("group-read-outdated"))->isVisibleTo(dialog));

    const auto *loadMore = dialog->findChild<QPushButton *>(QStringLiteral("group-read-load-more"));
    EXPECT_TRUE(loadMore->isVisibleTo(dialog));
    dialog->findChild<QPushButton *>(QStringLiteral("group-read-load-more"))->click();
    // The second page is still pending. Moving the fake clock on by 15 seconds must bring up the
    // waiting mode at once, as no events are handled before the next check.
    clock.advance(15s);
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("group-read-waiting"))->isVisibleTo(dialog));
    // The failure shows as a line under the rows, which stay on screen.
    const auto *body = dialog->findChild<AsyncBody *>(QStringLiteral("group-read-body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->status(), AsyncBody::Status::error);
    EXPECT_EQ(body->messageView()->text(), QStringLiteral("名单加载失败"));
    EXPECT_FALSE(body->messageView()->actionButton()->isEnabled()) << "no retry while a chat call is pending";
    EXPECT_TRUE(list->isVisibleTo(dialog));
    // Tabs and refresh stay off as long as the late call is pending.
    EXPECT_FALSE(readTab->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("group-read-refresh"))->isEnabled());
    // The late page ends the waiting and frees the tabs and the retry button. It holds no members,
    // so the two rows stay.
    second.complete(ImGroupReadMemberPage { {}, QString(), true });
    testsupport::drainEvents();
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("group-read-waiting"))->isVisibleTo(dialog));
    EXPECT_TRUE(readTab->isEnabled());
    EXPECT_TRUE(body->messageView()->actionButton()->isEnabled());
    EXPECT_EQ(list->model()->rowCount(), 2);
    // Saves a picture of the window to the path in this variable; without it the test runs the
    // same.
    if (qEnvironmentVariableIsSet("GROUP_READ_SHOT"))
        window.grab().save(qEnvironmentVariable("GROUP_READ_SHOT"));
    // The state and the completer are destroyed before the window that owns the dialog, so the
    // dialog is finished and its events are handled while they still exist.
    dialog->finishWith(0);
    testsupport::drainEvents();
}

} // namespace
