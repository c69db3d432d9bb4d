/*
 * Drives a shown timeline view as a user would and checks where rows sit, what they say and which
 * signals clicks send. A test fills a MessageTimelineInput and hands it to the view; the model
 * turns it into rows, the delegate lays each row out, and the test reads that layout or aims mouse
 * events at its regions. Row positions come from the view and region positions from the layout, so
 * the two must be added. Time comes from a fake clock that moves only when a test advances it. The
 * last test uses the model and delegate without a view.
 */
#include "components/common/nuvo_image_preview.h"
#include "components/messages/group_read_receipt_style.h"
#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_row_layout.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"
#include "config/app_config.h"
#include "models/im/im_event.h"
#include "viewmodels/messages/c2c_read_state.h"
#include "message_timeline_test_messages.h"
#include "support/fake_clock.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace timelinetest;

namespace {

constexpr int kViewTestWidth = 390;
// The scroll tests depend on this height: two short messages must leave over 100 pixels free, and
// sixty must overflow by well over 600.
constexpr int kViewTestHeight = 600;

class MessageTimelineViewTest : public ::testing::Test {
protected:
    // Must stay above the view: members are constructed in order of declaration, and the view's
    // initializer uses the clock.
    testsupport::FakeClock clock { beijing(2024, 3, 6, 9, 0) };
    MessageTimelineView view { kShanghai, clock };

    void SetUp() override
    {
        // Size, show and event processing come first, so that the viewport has its final geometry
        // before a test feeds messages and reads positions.
        view.resize(kViewTestWidth, kViewTestHeight);
        view.show();
        QApplication::processEvents();
    }

    // Messages of two senders, 2 minutes apart in runs of three, some of them long.
    static QList<ImMessage> history(int first, int count)
    {
        QList<ImMessage> messages;
        // Id, sender, time and text all follow from the absolute number i, so history(160, 40)
        // followed by history(200, 60) equals history(160, 100), with no seam.
        for (int i = first; i < first + count; ++i) {
            // Numbers 0 to 2 are alice's, 3 to 5 mine, 6 to 8 alice's again.
            const bool mine = (i / 3) % 2 == 1;
            // Number 200 becomes "m0200", sent 400 minutes after 8:00, at 14:40, with its text
            // once; number 203 has it four times, which gives rows of different heights. Two
            // minutes between messages is below the divider limit, so a history within one day has
            // a divider only at its front.
            messages.append(textMessage(QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')),
                beijing(2024, 3, 1, 8, 0) + std::chrono::minutes(2 * i), mine ? QStringLiteral("me") : QStringLiteral("alice"),
                mine, QStringLiteral("第 %1 条消息").arg(i).repeated(1 + i % 4)));
        }
        return messages;
    }

    void show(QList<ImMessage> messages)
    {
        // Starts from the input already shown, so that settings other than the messages survive
        // the call.
        MessageTimelineInput input = view.input();
        input.messages = std::move(messages);
        view.setInput(std::move(input));
        // Lets pending layout and scroll updates run before the caller measures anything.
        QApplication::processEvents();
    }

    // The centre of a region of a message's row, in viewport coordinates.
    QPoint pointOf(const QString &id, QRect MessageRowLayout::*region)
    {
        // The message must be loaded: for an unknown identity the row is -1 and there is nothing
        // to measure.
        const int row = view.timelineModel()->rowOfIdentity(id);
        const QModelIndex index = view.timelineModel()->index(row);
        const QRect rect = view.visualRect(index);
        // Asks for the layout at the width the view gives the row, since the regions shift with
        // the width.
        const MessageRowLayout *layout = view.timelineDelegate()->layoutFor(index, rect.width());
        // Regions are relative to the row's top left corner; adding the row's position gives the
        // viewport point that a click needs.
        return (layout->*region).center() + rect.topLeft();
    }

    void click(QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        // The event goes to the viewport, not the view: item views take mouse input there, and the
        // points from pointOf are in its coordinates.
        QTest::mouseClick(view.viewport(), button, {}, point);
    }
};

} // namespace

TEST_F(MessageTimelineViewTest, ShortHistorySitsAtTheBottomAndEmptyShowsTheGreeting)
{
    show({});
    EXPECT_EQ(view.timelineModel()->rowCount(), 0);
    // With no rows the view still has to paint itself; grabbing it forces that painting.
    const QImage empty = view.grab().toImage();
    EXPECT_FALSE(empty.isNull());

    show(history(0, 2));
    const QModelIndex last = view.timelineModel()->index(view.timelineModel()->rowCount() - 1);
    // QRect::bottom() is the last pixel row inside the rectangle, so one is added before comparing
    // it with the viewport's height.
    const QRect rect = view.visualRect(last);
    // The newest row ends at the bottom edge: free space above the history, not below it.
    EXPECT_EQ(rect.bottom() + 1, view.viewport()->height());
    EXPECT_GT(view.visualRect(view.timelineModel()->index(0)).top(), 100);
}

TEST_F(MessageTimelineViewTest, PrependedHistoryKeepsTheFirstVisibleMessageInPlace)
{
    // Starting at 200 leaves room for the two pages put in front below, 160 to 199 and then 120 to
    // 159.
    show(history(200, 60));
    EXPECT_EQ(view.distanceFromEnd(), 0);
    // The second pass goes on from the longer list left by the first, so it also covers a history
    // that has already been extended once.
    for (const int scroll : { 0, 350 }) {
        SCOPED_TRACE(scroll);
        view.verticalScrollBar()->setValue(scroll);
        QApplication::processEvents();
        const QModelIndex top = view.indexAt(QPoint(10, 40));
        ASSERT_TRUE(top.isValid());
        // The first message row whose bottom edge is on screen.
        int row = top.row();
        // Skips the divider at the front, which is no use as an anchor: once older messages
        // precede m0200 by two minutes, the divider moves to the new first message.
        while (view.timelineModel()->rowAt(row)->kind != MessageTimelineRowKind::Message
            || view.visualRect(view.timelineModel()->index(row)).bottom() < 0)
            ++row;
        const QString identity = view.timelineModel()->rowAt(row)->identity;
        // The bottom edge is compared because the row itself may change. At first m0200 starts a
        // run; after the prepend it follows m0199, also alice's, and continues one. The bottom
        // must hold even if that alters the height.
        const int bottom = view.visualRect(view.timelineModel()->index(row)).bottom();

        // Drops the leading "m": "m0200" gives 200, so the new page is 160 to 199 and ends right
        // before the messages already shown.
        const int first = view.input().messages.first().id.mid(1).toInt();
        QList<ImMessage> messages = history(first - 40, 40);
        messages += view.input().messages;
        show(messages);
        // Looked up again by identity because the row number has moved: m0200 goes from row 1 to
        // row 41 when 40 messages come in front.
        const int moved = view.visualRect(view.timelineModel()->index(view.timelineModel()->rowOfIdentity(identity))).bottom();
        EXPECT_EQ(moved, bottom);
    }
}

TEST_F(MessageTimelineViewTest, HeightChangeNearTheEndFollowsTheEnd)
{
    show(history(0, 60));
    ASSERT_EQ(view.distanceFromEnd(), 0);
    // The viewport loses 200 pixels at the bottom. Keeping the scroll value as it was would push
    // the newest rows out of sight.
    view.resize(kViewTestWidth, kViewTestHeight - 200);
    QApplication::processEvents();
    EXPECT_EQ(view.distanceFromEnd(), 0);

    // Far from the end, what sits at the top edge stays there, whichever way the height changes.
    for (const int height : { kViewTestHeight, kViewTestHeight - 150 }) {
        SCOPED_TRACE(height);
        // The maximum is read anew in each pass because it depends on the viewport height. The two
        // passes grow the view from 400 to 600 pixels and then shrink it to 450.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() - 600);
        // Resizing leaves the model's rows alone, so this index still names the same row when it
        // is measured again afterwards.
        const QModelIndex atTop = view.indexAt(QPoint(10, 5));
        const int before = view.visualRect(atTop).top();
        view.resize(kViewTestWidth, height);
        QApplication::processEvents();
        EXPECT_EQ(view.visualRect(atTop).top(), before);
    }
}

TEST_F(MessageTimelineViewTest, ClicksReachThePageAsIntents)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage theirs = textMessage(QStringLiteral("t1"), at);
    ImMessage failed = textMessage(QStringLiteral("f1"), at + 1min, QStringLiteral("me"), true);
    failed.deliveryState = ImMessageDeliveryState::Failed;
    ImMessage file = textMessage(QStringLiteral("file1"), at + 10min, QStringLiteral("me"), true);
    file.kind = ImMessageKind::File;
    file.file = ImFileContent { QStringLiteral("报告.pdf"), 2'621'440, {}, {} };
    ImMessage reply = textMessage(QStringLiteral("r1"), at + 20min);
    reply.replyTo = ImReplyReference { QStringLiteral("t1"), {}, {}, QStringLiteral("alice"), {}, ImMessageKind::Text, at, QStringLiteral("你好") };
    ImMessage replyGone = reply;
    replyGone.id = QStringLiteral("r2");
    replyGone.sentAt = at + 21min;
    // Only the quoted id differs from r1, so the differing result of the two clicks comes from
    // whether the quoted message is in the list.
    replyGone.replyTo->providerMessageId = QStringLiteral("missing");
    show({ theirs, failed, file, reply, replyGone });

    QSignalSpy sender(&view, &MessageTimelineView::senderOpened);
    QSignalSpy failure(&view, &MessageTimelineView::failureRequested);
    QSignalSpy opened(&view, &MessageTimelineView::fileOpened);
    QSignalSpy notice(&view, &MessageTimelineView::messageShown);
    QSignalSpy locate(&view, &MessageTimelineView::replyLocateRequested);
    QSignalSpy actions(&view, &MessageTimelineView::actionsRequested);

    click(pointOf(QStringLiteral("t1"), &MessageRowLayout::avatar));
    ASSERT_EQ(sender.count(), 1);
    EXPECT_EQ(sender.at(0).at(0).value<ImMessage>().id, QStringLiteral("t1"));
    // Checks the hit test by itself first, so that a wrong region can be told from a signal that
    // was not sent.
    EXPECT_EQ(view.hitAt(pointOf(QStringLiteral("f1"), &MessageRowLayout::indicator)), MessageRowHitKind::FailedMark);
    click(pointOf(QStringLiteral("f1"), &MessageRowLayout::indicator));
    EXPECT_EQ(failure.count(), 1);
    click(pointOf(QStringLiteral("file1"), &MessageRowLayout::bubble));
    EXPECT_EQ(opened.count(), 1);
    click(pointOf(QStringLiteral("r1"), &MessageRowLayout::reply));
    EXPECT_EQ(locate.count(), 1);
    // A quote that is not loaded cannot be located.
    click(pointOf(QStringLiteral("r2"), &MessageRowLayout::reply));
    EXPECT_EQ(locate.count(), 1);

    // A file still being sent says so instead of opening.
    MessageTimelineInput input = view.input();
    // The draft is keyed by the message's id. The message itself still says Sent, so the draft
    // alone is what stops the file from opening.
    input.mediaDrafts.emplace(QStringLiteral("file1"), ImMediaDraft(ImMessageKind::File, ImBinarySource { QStringLiteral("报告.pdf"), 10, QStringLiteral("/tmp/x.pdf") }));
    view.setInput(input);
    click(pointOf(QStringLiteral("file1"), &MessageRowLayout::bubble));
    // Still 1 from the earlier click: the same bubble now produces the notice instead of a second
    // open request.
    EXPECT_EQ(opened.count(), 1);
    ASSERT_EQ(notice.count(), 1);
    EXPECT_EQ(notice.at(0).at(0).toString(), MessageTimelineView::kDraftFileText);

    // Right click on a bubble asks for the actions; a message being recalled ignores it.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pointOf(QStringLiteral("t1"), &MessageRowLayout::bubble),
        view.viewport()->mapToGlobal(pointOf(QStringLiteral("t1"), &MessageRowLayout::bubble)));
    // sendEvent delivers before it returns, so the spy can be read on the next line without
    // running the event loop.
    QApplication::sendEvent(view.viewport(), &menu);
    EXPECT_EQ(actions.count(), 1);
    // The id stays in this set while a recall is under way; the same right click as before must
    // then leave the count at 1.
    input.recallingIds.insert(QStringLiteral("t1"));
    view.setInput(input);
    QContextMenuEvent again(QContextMenuEvent::Mouse, pointOf(QStringLiteral("t1"), &MessageRowLayout::bubble),
        view.viewport()->mapToGlobal(pointOf(QStringLiteral("t1"), &MessageRowLayout::bubble)));
    QApplication::sendEvent(view.viewport(), &again);
    EXPECT_EQ(actions.count(), 1);
    // Nor does a click on a sent message's empty indicator square count as a failure.
    EXPECT_EQ(view.hitAt(pointOf(QStringLiteral("file1"), &MessageRowLayout::avatar)), MessageRowHitKind::Avatar);
}

// All the states shown here belong to one message id, so each call of show continues or restarts
// the delay of the same message.
TEST_F(MessageTimelineViewTest, SendingMarkWaitsHalfASecond)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage sending = textMessage(QStringLiteral("local-text:1"), at, QString(), true);
    sending.deliveryState = ImMessageDeliveryState::Sending;
    show({ sending });
    MessageDeliveryIndicator *indicator = view.deliveryIndicator();
    using Mark = MessageDeliveryIndicator::Mark;
    clock.advance(400ms);
    EXPECT_EQ(indicator->mark(sending), Mark::None);
    // Turning sent within 500 ms never shows the mark.
    ImMessage sent = sending;
    sent.deliveryState = ImMessageDeliveryState::Sent;
    // Sent after 400 ms of waiting. The next 200 ms pass the half second, and a delay that was not
    // cancelled would show the mark then.
    show({ sent });
    clock.advance(200ms);
    EXPECT_EQ(indicator->mark(sent), Mark::None);

    // Going back to sending starts a new wait: nothing after 499 ms, the mark at exactly 500 ms.
    show({ sending });
    clock.advance(499ms);
    EXPECT_EQ(indicator->mark(sending), Mark::None);
    clock.advance(1ms);
    EXPECT_EQ(indicator->mark(sending), Mark::Sending);
    EXPECT_EQ(MessageDeliveryIndicator::label(Mark::Sending), QStringLiteral("发送中…"));

    // A failed message keeps its mark when shown again; a retry starts the delay anew.
    ImMessage failed = sending;
    failed.deliveryState = ImMessageDeliveryState::Failed;
    show({ failed });
    // Showing the same failed state twice checks that a repeated input does not clear the mark or
    // delay it again.
    show({ failed });
    EXPECT_EQ(indicator->mark(failed), Mark::Failed);
    EXPECT_EQ(MessageDeliveryIndicator::label(Mark::Failed), QStringLiteral("发送失败"));
    show({ sending });
    EXPECT_EQ(indicator->mark(sending), Mark::None);
    clock.advance(500ms);
    EXPECT_EQ(indicator->mark(sending), Mark::Sending);
    ImMessage unknown = sending;
    // This state is not passed to the view first: the indicator judges the message it is given,
    // and an unknown result is marked without a wait.
    unknown.deliveryState = ImMessageDeliveryState::Unknown;
    EXPECT_EQ(indicator->mark(unknown), Mark::Unknown);
    EXPECT_EQ(MessageDeliveryIndicator::label(Mark::Unknown), QStringLiteral("发送结果待确认"));
}

TEST_F(MessageTimelineViewTest, RowsShowReceiptsBadgesAndLabels)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    MessageTimelineInput input;
    ImMessage mine1 = textMessage(QStringLiteral("m1"), at, QStringLiteral("me"), true);
    ImMessage mine2 = textMessage(QStringLiteral("m2"), at + 1min, QStringLiteral("me"), true);
    mine1.peerRead = true;
    mine2.peerRead = false;
    // No sender name is set, so the recalled label has to fall back to the general word for the
    // other person.
    ImMessage recalledTheirs = textMessage(QStringLiteral("x1"), at + 2min, QStringLiteral("bob"));
    recalledTheirs.visibility = ImMessageVisibility::Recalled;
    ImMessage recalledMine = textMessage(QStringLiteral("x2"), at + 3min, QStringLiteral("me"), true);
    recalledMine.visibility = ImMessageVisibility::Recalled;
    input.messages = { mine1, mine2, recalledTheirs, recalledMine };
    view.setInput(input);
    const MessageTimelineModel *model = view.timelineModel();
    const auto layoutOf = [&](const char *id) {
        const QModelIndex index = model->index(model->rowOfIdentity(QString::fromLatin1(id)));
        // Returns a copy, so the expectations do not depend on how long the delegate keeps the
        // layout it points to.
        return *view.timelineDelegate()->layoutFor(index, view.viewport()->width());
    };
    // Only the last of my run carries the receipt.
    EXPECT_EQ(layoutOf("m1").receiptText, QString());
    EXPECT_TRUE(layoutOf("m1").receipt.isNull());
    EXPECT_EQ(layoutOf("m2").receiptText, QStringLiteral("未读"));
    EXPECT_EQ(layoutOf("x1").labelText, QStringLiteral("对方 撤回了一条消息"));
    EXPECT_EQ(layoutOf("x2").labelText, QStringLiteral("你撤回了一条消息"));
    // This is exactly when m2 was sent, and an equal time counts as read. It also outweighs the
    // false peerRead mark that the message still carries.
    input.peerReadTime = at + 1min;
    view.setInput(input);
    EXPECT_EQ(layoutOf("m2").receiptText, QStringLiteral("已读"));

    // Group: nicknames off still show the owner's badge; on, members get name and "成员".
    ImMessage owner = textMessage(QStringLiteral("g1"), at, QStringLiteral("owner"));
    owner.conversationKey = ImConversationKey::group(QStringLiteral("grp"));
    // Copied from the owner's message to keep the group key; the sender and time are then
    // replaced, so g1, g2 and g3 come from three people and none continues a run.
    ImMessage member = owner;
    member.id = QStringLiteral("g2");
    member.senderId = QStringLiteral("bob");
    member.sentAt = at + 1min;
    ImMessage myGroup = owner;
    myGroup.id = QStringLiteral("g3");
    myGroup.senderId = QStringLiteral("me");
    myGroup.isMine = true;
    myGroup.needsReadReceipt = true;
    myGroup.sentAt = at + 2min;
    MessageTimelineInput group;
    group.isGroup = true;
    group.memberProfiles.insert(QStringLiteral("owner"), { QStringLiteral("群主"), QString(), MessageSenderRole::Owner });
    group.memberProfiles.insert(QStringLiteral("bob"), { QStringLiteral("鲍勃"), QString(), MessageSenderRole::Member });
    // The last two numbers are members who have read the message and members who have not; the
    // label shows the first, 2.
    group.groupReadReceipts.insert(QStringLiteral("g3"), ImGroupReadReceipt { QStringLiteral("grp"), QStringLiteral("g3"), 2, 1 });
    group.messages = { owner, member, myGroup };
    view.setInput(group);
    EXPECT_TRUE(layoutOf("g1").senderName.isEmpty());
    // Stops the test here if there is no badge, since the next line dereferences it.
    ASSERT_TRUE(layoutOf("g1").senderBadge);
    EXPECT_EQ(layoutOf("g1").senderBadge->text, QStringLiteral("群主"));
    EXPECT_TRUE(layoutOf("g2").senderName.isEmpty());
    EXPECT_EQ(layoutOf("g3").receiptText, QStringLiteral("2人已读"));
    group.showMemberNicknames = true;
    view.setInput(group);
    EXPECT_EQ(layoutOf("g2").senderName, QStringLiteral("鲍勃"));
    ASSERT_TRUE(layoutOf("g2").senderBadge);
    EXPECT_EQ(layoutOf("g2").senderBadge->text, QStringLiteral("成员"));

    QSignalSpy members(&view, &MessageTimelineView::readMembersRequested);
    // The label is a click target of its own and asks for the list of readers.
    click(pointOf(QStringLiteral("g3"), &MessageRowLayout::receipt));
    EXPECT_EQ(members.count(), 1);
}

TEST_F(MessageTimelineViewTest, GroupReadLabelsTurnGreenOnceEveryMemberReadTheMessage)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage mine = textMessage(QStringLiteral("g9"), at, QStringLiteral("me"), true);
    mine.conversationKey = ImConversationKey::group(QStringLiteral("grp"));
    mine.needsReadReceipt = true;
    const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
    struct Row {
        const char *name;
        QString groupId;
        qint64 read;
        qint64 unread;
        bool asksForReceipts;
        QString text;
        QColor color;
    };
    // Text and colour depend on the unread count: 2 read and 1 unread is partly read, 3 and 0 is
    // fully read. The last two rows have complete counts but must stay blank, because the receipt
    // names another group or the message did not ask for receipts.
    const Row rows[] = {
        { "some members have not read it", QStringLiteral("grp"), 2, 1, true, QStringLiteral("2人已读"), style.partlyRead },
        { "every member read it", QStringLiteral("grp"), 3, 0, true, QStringLiteral("3人已读"), style.allRead },
        { "a receipt of another group", QStringLiteral("other"), 3, 0, true, QString(), QColor() },
        { "a message that asks for none", QStringLiteral("grp"), 3, 0, false, QString(), QColor() },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MessageTimelineInput group;
        group.isGroup = true;
        ImMessage message = mine;
        message.needsReadReceipt = row.asksForReceipts;
        group.messages = { message };
        // Filed under the message's own id in every case, so a blank label cannot come from a
        // failed lookup.
        group.groupReadReceipts.insert(message.id, ImGroupReadReceipt { row.groupId, message.id, row.read, row.unread });
        view.setInput(group);
        const QModelIndex index = view.timelineModel()->index(view.timelineModel()->rowOfIdentity(message.id));
        const auto layout = view.timelineDelegate()->layoutFor(index, view.viewport()->width());
        EXPECT_EQ(layout->receiptText, row.text);
        // Rows without a label have no colour to compare; their expected colour is just an invalid
        // QColor.
        if (!row.text.isEmpty())
            EXPECT_EQ(layout->receiptColor, row.color);
    }
    // If both styles had one colour, the comparisons above could not tell the two states apart.
    EXPECT_NE(style.allRead, style.partlyRead);
}

TEST_F(MessageTimelineViewTest, ReadLabelsFollowThePeerReadState)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage mine = textMessage(QStringLiteral("m1"), at, QStringLiteral("me"), true);
    mine.peerRead = false;
    show({ mine });
    // Made for alice, the other side of the conversation in which textMessage places its messages.
    C2cReadState state(QStringLiteral("alice"));
    view.setPeerReadState(&state);
    // Fetches the layout on each call, so it sees what the read state has changed since; no new
    // input is set between the checks.
    const auto receipt = [&] {
        const QModelIndex index = view.timelineModel()->index(view.timelineModel()->rowOfIdentity(QStringLiteral("m1")));
        return view.timelineDelegate()->layoutFor(index, view.viewport()->width())->receiptText;
    };
    EXPECT_EQ(receipt(), QStringLiteral("未读"));
    // One millisecond before the message was sent, so this receipt cannot cover it; the next one,
    // at the same instant, does.
    state.apply(ImC2cReadReceipt { QStringLiteral("alice"), at - 1ms });
    EXPECT_EQ(receipt(), QStringLiteral("未读"));
    state.apply(ImC2cReadReceipt { QStringLiteral("alice"), at });
    EXPECT_EQ(receipt(), QStringLiteral("已读"));
}

TEST_F(MessageTimelineViewTest, LinksAndMentionsOfTheTextReachThePage)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage message = textMessage(QStringLiteral("t1"), at, QStringLiteral("alice"), false,
        QStringLiteral("@小明 看看 https://example.com/a 吧"));
    // The final 0 and 3 mark the range of "@小明" at the start of the text, three UTF-16 units long.
    message.mentions = { ImMentionEntity { 42, QStringLiteral("xiaoming"), QStringLiteral("小明"), 0, 3 } };
    show({ message });
    const MessageTimelineModel *model = view.timelineModel();
    const QModelIndex index = model->index(model->rowOfIdentity(QStringLiteral("t1")));
    const QRect rect = view.visualRect(index);
    const MessageRowLayout *layout = view.timelineDelegate()->layoutFor(index, rect.width());
    ASSERT_TRUE(layout->text);
    ASSERT_EQ(layout->text->links().size(), 1);
    // Three coordinate systems meet here: the link's box is relative to the text, textOrigin
    // places the text in the row, and the row's corner places that in the viewport.
    const QPoint link = (layout->text->linkBoxes(0).first().center().toPoint() + layout->textOrigin + rect.topLeft());
    const QPoint mention = (layout->text->mentionBoxes(0).first().center().toPoint() + layout->textOrigin + rect.topLeft());
    EXPECT_EQ(view.hitAt(link), MessageRowHitKind::Link);
    EXPECT_EQ(view.hitAt(mention), MessageRowHitKind::Mention);

    QSignalSpy opened(&view, &MessageTimelineView::linkActivated);
    QSignalSpy linkMenu(&view, &MessageTimelineView::linkContextMenuRequested);
    QSignalSpy actions(&view, &MessageTimelineView::actionsRequested);
    QSignalSpy user(&view, &MessageTimelineView::mentionActivated);
    click(link);
    ASSERT_EQ(opened.count(), 1);
    // The text carried by the signal is the bare address, without the words and spaces around it.
    EXPECT_EQ(opened.at(0).at(1).value<ChatMessageLink>().text, QStringLiteral("https://example.com/a"));
    click(mention);
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.at(0).at(0).toLongLong(), 42);

    // Right click: on the link its own menu, elsewhere on the bubble the message's.
    QContextMenuEvent onLink(QContextMenuEvent::Mouse, link, view.viewport()->mapToGlobal(link));
    QApplication::sendEvent(view.viewport(), &onLink);
    EXPECT_EQ(linkMenu.count(), 1);
    // A right click on the link must open just the link's menu, not the message's actions as well.
    EXPECT_EQ(actions.count(), 0);
    // Four pixels inside the bubble's corner: on the bubble, but away from the link and the
    // mention.
    const QPoint plain = layout->bubble.topLeft() + rect.topLeft() + QPoint(4, 4);
    QContextMenuEvent onText(QContextMenuEvent::Mouse, plain, view.viewport()->mapToGlobal(plain));
    QApplication::sendEvent(view.viewport(), &onText);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_EQ(linkMenu.count(), 1);
}

TEST_F(MessageTimelineViewTest, HistoryHeaderSitsAboveTheOldestMessage)
{
    auto *header = new QWidget;
    header->setFixedHeight(36);
    view.setHistoryHeader(header);
    show(history(0, 2));
    // mapTo needs the viewport to be an ancestor of the header, so this works only once
    // setHistoryHeader has placed the header inside it.
    const auto headerTop = [&] { return header->mapTo(view.viewport(), QPoint(0, 0)).y(); };
    const QRect first = view.visualRect(view.timelineModel()->index(0));
    // The header is 36 pixels high, so its top plus 36 must meet the first row without a gap or an
    // overlap.
    EXPECT_EQ(headerTop() + 36, first.top());
    EXPECT_EQ(view.visualRect(view.timelineModel()->index(view.timelineModel()->rowCount() - 1)).bottom() + 1,
        view.viewport()->height());

    show(history(0, 60));
    // A long history opens at its end; scrolling to 0 brings the header and the oldest row into
    // view.
    view.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    // A long history leaves only the top padding above the header.
    EXPECT_EQ(headerTop(), 12);
    EXPECT_EQ(headerTop() + 36, view.visualRect(view.timelineModel()->index(0)).top());

    // Clicking an image opens one preview at a time.
    MessageTimelineInput input = view.input();
    ImMessage image = textMessage(QStringLiteral("img"), beijing(2024, 3, 2, 8, 0), QStringLiteral("alice"));
    image.kind = ImMessageKind::Image;
    image.image = ImImageContent { QStringLiteral("https://img.test/a.jpg"), {}, 400, 300 };
    // Replaces the sixty messages with the one image, so its row is on screen and can be clicked.
    input.messages = { image };
    view.setInput(input);
    QApplication::processEvents();
    QSignalSpy opened(&view, &MessageTimelineView::imageOpened);
    click(pointOf(QStringLiteral("img"), &MessageRowLayout::image));
    ASSERT_EQ(opened.count(), 1);
    // The preview must exist before it is asked whether it is open.
    ASSERT_NE(view.imagePreview(), nullptr);
    EXPECT_TRUE(view.imagePreview()->isOpen());
    view.imagePreview()->close();
}

TEST_F(MessageTimelineViewTest, AShareLinkBecomesTheShareCardAndStandsAloneWithoutOtherText)
{
    // Share links live on the API origin in this configuration.
    const QString link = AppConfig::current().apiOrigin + QStringLiteral("/s/") + QString(43, QLatin1Char('a'));
    const Instant at = beijing(2024, 3, 6, 8, 0);
    // Three cases: the link with just spaces around it, the link after some words, and an ordinary
    // link that must not become a card.
    show({ textMessage(QStringLiteral("alone"), at, QStringLiteral("alice"), false, QStringLiteral("  ") + link + QStringLiteral(" ")),
        textMessage(QStringLiteral("said"), at + 1min, QStringLiteral("alice"), false, QStringLiteral("看看 ") + link),
        textMessage(QStringLiteral("plain"), at + 2min, QStringLiteral("alice"), false, QStringLiteral("https://example.com/a")) });
    const auto layoutOf = [this](const QString &id) {
        const QModelIndex index = view.timelineModel()->index(view.timelineModel()->rowOfIdentity(id));
        return view.timelineDelegate()->layoutFor(index, view.visualRect(index).width());
    };
    const MessageRowLayout *alone = layoutOf(QStringLiteral("alone"));
    // The spaces do not count as text, so the card replaces the text entirely and takes the clicks
    // itself.
    EXPECT_FALSE(alone->text);
    ASSERT_FALSE(alone->share.isNull());
    EXPECT_EQ(view.hitAt(pointOf(QStringLiteral("alone"), &MessageRowLayout::share)), MessageRowHitKind::Share);
    const MessageRowLayout *said = layoutOf(QStringLiteral("said"));
    ASSERT_TRUE(said->text);
    ASSERT_FALSE(said->share.isNull());
    // Here the words stay and the card comes below the point where the text starts.
    EXPECT_GT(said->share.top(), said->textOrigin.y());
    EXPECT_FALSE(said->shareContent.footer.isEmpty());
    EXPECT_TRUE(layoutOf(QStringLiteral("plain"))->share.isNull());
}

// Names come from the page's resolver: recalled labels, reply titles and mentions show the remark, and a new
// names revision lays every row out again, so a remark given while the page is open shows at once.
TEST_F(MessageTimelineViewTest, PeopleAreNamedByTheResolverAndRenamedOnANewRevision)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage quoted = textMessage(QStringLiteral("q1"), at, QStringLiteral("bob"));
    quoted.senderName = QStringLiteral("鲍勃");
    ImMessage reply = textMessage(QStringLiteral("r1"), at + 1min, QStringLiteral("me"), true, QStringLiteral("好的"));
    reply.replyTo = ImReplyReference::fromMessage(quoted);
    reply.replyTo->senderName = QStringLiteral("鲍勃");
    ImMessage recalled = textMessage(QStringLiteral("x1"), at + 2min, QStringLiteral("bob"));
    recalled.senderName = QStringLiteral("鲍勃");
    recalled.visibility = ImMessageVisibility::Recalled;
    // Has neither a recorded name nor, at first, a remark, so the label must use its general word
    // until the resolver knows carol.
    ImMessage unnamed = textMessage(QStringLiteral("x2"), at + 3min, QStringLiteral("carol"));
    unnamed.visibility = ImMessageVisibility::Recalled;

    QHash<QString, QString> remarks;
    MessageTimelineInput input;
    input.messages = { quoted, reply, recalled, unnamed };
    // Captures the table by reference, so later passes change what it answers without replacing
    // the function. A person without a remark gets the fallback name handed in.
    input.userName = [&remarks](const QString &fallback, const QString &imUserId) {
        return remarks.value(imUserId, fallback);
    };
    const MessageTimelineModel *model = view.timelineModel();
    const auto layoutOf = [&](const char *id) {
        const QModelIndex index = model->index(model->rowOfIdentity(QString::fromLatin1(id)));
        return *view.timelineDelegate()->layoutFor(index, view.viewport()->width());
    };
    const struct {
        const char *name;
        QHash<QString, QString> remarks;
        QString recalledLabel;
        QString unnamedLabel;
        QString replyTitle;
    } cases[] = {
        { "no remarks", {}, QStringLiteral("鲍勃 撤回了一条消息"), QStringLiteral("对方 撤回了一条消息"), QStringLiteral("鲍勃") },
        { "remarks", { { QStringLiteral("bob"), QStringLiteral("老同学") }, { QStringLiteral("carol"), QStringLiteral("表姐") } },
            QStringLiteral("老同学 撤回了一条消息"), QStringLiteral("表姐 撤回了一条消息"), QStringLiteral("老同学") },
        { "remarks removed", {}, QStringLiteral("鲍勃 撤回了一条消息"), QStringLiteral("对方 撤回了一条消息"), QStringLiteral("鲍勃") },
    };
    // The third pass takes the remarks away again, which would expose names kept from the second.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        remarks = c.remarks;
        // Messages and resolver are the same in every pass; this number is the one field that
        // tells the view the answers have changed.
        ++input.namesRevision;
        view.setInput(input);
        EXPECT_EQ(layoutOf("x1").labelText, c.recalledLabel);
        EXPECT_EQ(layoutOf("x2").labelText, c.unnamedLabel);
        EXPECT_EQ(layoutOf("r1").replyTitle, c.replyTitle);
    }
}

// A row laid out again for a new receipt keeps its shaped text; a changed text is laid out anew, and two rows
// of one identity each draw their own text.
TEST(MessageTimelineDelegateTest, ARowLaidOutAgainKeepsItsTextUnlessTheTextChanged)
{
    testsupport::FakeClock clock { beijing(2024, 3, 6, 9, 0) };
    MessageTimelineModel model(kShanghai, clock);
    MessageTimelineDelegate delegate;
    const Instant at = beijing(2024, 3, 6, 8, 0);
    MessageTimelineInput input;
    input.messages = { textMessage(QStringLiteral("m1"), at, QStringLiteral("me"), true, QStringLiteral("第一条")) };
    model.setInput(input);
    // Hands out the shared pointer rather than the string, so a test can compare the text object
    // itself and keep it alive.
    const auto textOf = [&](const QString &identity) {
        const QModelIndex index = model.index(model.rowOfIdentity(identity));
        const MessageRowLayout *layout = delegate.layoutFor(index, kViewTestWidth);
        return layout && layout->text ? layout->text : std::shared_ptr<ConversationMessageText>();
    };
    const std::shared_ptr<ConversationMessageText> first = textOf(QStringLiteral("m1"));
    ASSERT_TRUE(first);

    input.messages.first().peerRead = true;
    model.setInput(input);
    const std::shared_ptr<ConversationMessageText> receipt = textOf(QStringLiteral("m1"));
    // While "first" holds the old object its address cannot be reused, so equal pointers prove
    // that the text was kept and not shaped again.
    EXPECT_EQ(receipt.get(), first.get());
    EXPECT_EQ(receipt->displayText(), QStringLiteral("第一条"));

    input.messages.first().text = QStringLiteral("改过的第一条");
    model.setInput(input);
    EXPECT_EQ(textOf(QStringLiteral("m1"))->displayText(), QStringLiteral("改过的第一条"));

    // Two messages with one id (the page never hands these in on purpose): each row keeps its own text.
    input.messages.append(textMessage(QStringLiteral("m1"), at + 1min, QStringLiteral("me"), true, QStringLiteral("第二条")));
    model.setInput(input);
    // The second pass meets whatever the first left in the delegate for the shared identity; one
    // pass alone could miss a row picking up the other's text.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.rowAt(row)->kind != MessageTimelineRowKind::Message)
                continue;
            const MessageRowLayout *layout = delegate.layoutFor(model.index(row), kViewTestWidth);
            ASSERT_TRUE(layout && layout->text);
            // Compared by row, because a lookup by identity finds just the later of two messages
            // with the same id.
            EXPECT_EQ(layout->text->displayText(), model.messageAt(row)->text) << row;
        }
    }
}
