/*
 * Tests how pinned group messages are shown: the preview text, the banner with its position
 * stripe, and the sheet that lists the pins. One helper builds the pins, and widgets are found by
 * object name or type, so renaming an object breaks these tests. The sheet hands back a raw result
 * through a task; a static function then turns it, together with the same pins, into an action and
 * a pin.
 */
#include "components/messages/group_pinned_message_banner.h"
#include "components/messages/group_pinned_message_list_sheet.h"
#include "components/messages/group_pinned_message_preview.h"
#include "components/messages/pinned_position_stripe.h"

#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The defaults give a text pin with sequence 12; a test passes its own kind or sequence where that
// matters.
GroupPinnedMessage viewPin(const QString &id, const QString &preview, const QString &kind = QStringLiteral("text"),
    std::optional<qint64> sequence = 12)
{
    GroupPinnedMessage pin;
    pin.id = id;
    pin.providerMessageId = QStringLiteral("msg-") + id;
    pin.previewText = preview;
    pin.messageKind = kind;
    pin.providerMessageSequence = sequence;
    pin.senderDisplayName = QStringLiteral("阿青");
    return pin;
}

TEST(GroupPinnedMessagePreviewTest, AnEmptyPreviewNamesTheKind)
{
    // A given text wins whatever the kind, as the last row shows for an image. Without text the
    // kind picks the label, and custom gets the general [消息].
    const struct {
        const char *kind;
        QString preview;
        QString shown;
    } rows[] = {
        { "text", QStringLiteral("周六见"), QStringLiteral("周六见") },
        { "image", QString(), QStringLiteral("[图片]") },
        { "voice", QString(), QStringLiteral("[语音]") },
        { "file", QString(), QStringLiteral("[文件]") },
        { "custom", QString(), QStringLiteral("[消息]") },
        { "image", QStringLiteral("海报"), QStringLiteral("海报") },
    };
    for (const auto &row : rows)
        EXPECT_EQ(pinnedMessagePreview(viewPin(QStringLiteral("p"), row.preview, QString::fromLatin1(row.kind))), row.shown)
            << row.kind;
}

TEST(GroupPinnedMessageBannerTest, ShowsThePositionAndTheListButtonOnlyWithSeveralPins)
{
    GroupPinnedMessageBanner banner;
    banner.resize(390, 60);
    // isVisible is true only when the parents are shown as well, so without this the later
    // visibility checks could not succeed.
    banner.show();
    auto *count = banner.findChild<QLabel *>(QStringLiteral("im_group_message_pin_count"));
    auto *sequence = banner.findChild<QLabel *>(QStringLiteral("im_group_message_pin_sequence"));
    auto *list = banner.findChild<QToolButton *>(QStringLiteral("im_group_message_pin_list_button"));
    auto *stripe = banner.findChild<PinnedPositionStripe *>();
    ASSERT_TRUE(count && sequence && list && stripe);

    // A single pin: the position count and the list button stay hidden, and the empty voice
    // preview becomes [语音].
    banner.setContent(viewPin(QStringLiteral("p-1"), QString(), QStringLiteral("voice")), 0, 1, 16);
    EXPECT_EQ(banner.text(), QStringLiteral("置顶消息: [语音]"));
    EXPECT_FALSE(count->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(sequence->text(), QStringLiteral("#12"));

    // The index counts from zero, so index 1 of 3 reads 2/3 while the stripe marks segment 1. The
    // sequence is 0 here, which hides its label instead of showing #0.
    banner.setContent(viewPin(QStringLiteral("p-2"), QStringLiteral("周六见"), QStringLiteral("text"), 0), 1, 3, 8);
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), QStringLiteral("2/3"));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->toolTip(), QStringLiteral("查看全部置顶消息"));
    EXPECT_FALSE(sequence->isVisible()) << "no sequence above 0";
    EXPECT_EQ(stripe->activeSegment(), 1);

    QSignalSpy taps(&banner, &GroupPinnedMessageBanner::tapped);
    QSignalSpy lists(&banner, &GroupPinnedMessageBanner::listRequested);
    // One click goes to the banner and one to the button. Had the button's click reached the
    // banner as well, there would be two taps.
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(40, banner.height() / 2));
    QTest::mouseClick(list, Qt::LeftButton);
    EXPECT_EQ(taps.count(), 1);
    EXPECT_EQ(lists.count(), 1) << "the button opens the list without stepping";
}

TEST(PinnedPositionStripeTest, NeverShowsMoreThanTenSegments)
{
    PinnedPositionStripe stripe;
    // No pins still give one segment. An index outside the count is moved to the nearest end: 7 of
    // 3 marks segment 2, and -1 of 4 marks segment 0. With 14 pins there are ten segments, and
    // index 12 marks the last one, 9.
    const struct {
        int index, count, segments, active;
    } rows[] = { { 0, 0, 1, 0 }, { 2, 3, 3, 2 }, { 7, 3, 3, 2 }, { 12, 14, 10, 9 }, { -1, 4, 4, 0 } };
    for (const auto &row : rows) {
        stripe.setPosition(row.index, row.count);
        EXPECT_EQ(stripe.segmentCount(), row.segments) << row.count;
        EXPECT_EQ(stripe.activeSegment(), row.active) << row.index;
    }
    // The size stays the same whatever the number of segments.
    EXPECT_EQ(stripe.size(), QSize(4, 30));
}

TEST(GroupPinnedMessageListSheetTest, ListsThePinsAndClosesWithTheChoice)
{
    QWidget window;
    window.resize(390, 844);
    window.show();
    // The title below shows 2, the length of this list, and not the 3 in front of it.
    GroupMessagePinState pins { 3, { viewPin(QStringLiteral("p-1"), QStringLiteral("第一条")),
                                      viewPin(QStringLiteral("p-2"), QString(), QStringLiteral("file")) } };

    // A manager: a close button per row and the header action.
    auto *sheet = new GroupPinnedMessageListSheet(&window, pins, true, [](const GroupPinnedMessage &pin) {
        return pin.id == QStringLiteral("p-1") ? QStringLiteral("阿青") : QString();
    });
    // The task is taken before the click and run to its end afterwards, when the sheet has a
    // result to give.
    auto choosing = sheet->result();
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("im_group_message_pin_list_title"))->text(),
        QStringLiteral("置顶消息 (2)"));
    ASSERT_TRUE(sheet->findChild<QPushButton *>(QStringLiteral("im_group_message_pin_unpin_all")));
    ASSERT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("im_group_message_pin_list_item_p-2")));
    auto *unpin = sheet->findChild<QToolButton *>(QStringLiteral("im_group_message_pin_unpin_p-2"));
    ASSERT_TRUE(unpin);
    EXPECT_EQ(unpin->toolTip(), QStringLiteral("取消置顶"));
    unpin->click();
    // The raw result means something only together with the pins, so the same state the sheet was
    // built from has to be passed in.
    const std::optional<GroupPinnedListChoice> chosen
        = GroupPinnedMessageListSheet::choiceFor(pins, testsupport::runTask(std::move(choosing)));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->action, GroupPinnedListChoice::Action::Unpin);
    EXPECT_EQ(chosen->pin.id, QStringLiteral("p-2"));

    // A member: no unpinning at all; a row click goes to the pin.
    auto *memberSheet = new GroupPinnedMessageListSheet(&window, pins, false, {});
    auto memberChoosing = memberSheet->result();
    EXPECT_FALSE(memberSheet->findChild<QPushButton *>(QStringLiteral("im_group_message_pin_unpin_all")));
    EXPECT_FALSE(memberSheet->findChild<QToolButton *>(QStringLiteral("im_group_message_pin_unpin_p-1")));
    auto *row = memberSheet->findChild<QWidget *>(QStringLiteral("im_group_message_pin_list_item_p-1"));
    ASSERT_TRUE(row);
    // The click point below is worked out from the row's height, so waiting events are handled
    // first to let the layout settle.
    testsupport::drainEvents();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    const auto memberChoice
        = GroupPinnedMessageListSheet::choiceFor(pins, testsupport::runTask(std::move(memberChoosing)));
    ASSERT_TRUE(memberChoice.has_value());
    EXPECT_EQ(memberChoice->action, GroupPinnedListChoice::Action::Locate);
    EXPECT_EQ(memberChoice->pin.id, QStringLiteral("p-1"));

    // No result means no choice, while 0 is a real choice that stands for unpinning all, so the
    // two must be kept apart.
    EXPECT_EQ(GroupPinnedMessageListSheet::choiceFor(pins, std::nullopt), std::nullopt) << "dismissed";
    EXPECT_EQ(GroupPinnedMessageListSheet::choiceFor(pins, 0)->action, GroupPinnedListChoice::Action::UnpinAll);
}

} // namespace
