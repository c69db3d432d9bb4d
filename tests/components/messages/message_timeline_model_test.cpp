#include "components/messages/c2c_read_receipt_label.h"
#include "components/messages/message_timeline_model.h"
#include "message_timeline_test_messages.h"
#include "models/im/im_message_merge.h"
#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace timelinetest;

namespace {

QString timelineRowsText(const MessageTimelineModel &model)
{
    // "|" before a divider, the id of each message, "+" for a run start and "." for a run end.
    QString text;
    for (const MessageTimelineRow &row : model.rows()) {
        if (row.kind == MessageTimelineRowKind::TimeDivider) {
            text += QStringLiteral("| ");
            continue;
        }
        text += (row.isRunStart ? QStringLiteral("+") : QString()) + model.input().messages.at(row.messageIndex).id
            + (row.isRunEnd ? QStringLiteral(".") : QString()) + QLatin1Char(' ');
    }
    return text.trimmed();
}

class MessageTimelineModelTest : public ::testing::Test {
protected:
    testsupport::FakeClock clock { beijing(2024, 3, 6, 9, 0) };
    MessageTimelineModel model { kShanghai, clock };

    void show(QList<ImMessage> messages)
    {
        MessageTimelineInput input;
        input.messages = std::move(messages);
        model.setInput(std::move(input));
    }
};

} // namespace

TEST_F(MessageTimelineModelTest, DividersByDayAndFiveMinutesAndRunsBySender)
{
    const Instant late = beijing(2024, 3, 5, 23, 57);
    show({
        textMessage(QStringLiteral("a"), late),
        textMessage(QStringLiteral("b"), late + 1min),
        textMessage(QStringLiteral("c"), late + 2min, QStringLiteral("me"), true),
        textMessage(QStringLiteral("d"), late + 4min), // 00:01 of the next day
        textMessage(QStringLiteral("e"), late + 5min),
        textMessage(QStringLiteral("f"), late + 11min),
    });
    EXPECT_EQ(timelineRowsText(model), QStringLiteral("| +a b. +c. | +d e. | +f."));
    EXPECT_EQ(model.dividerText(0), QStringLiteral("3月5日 下午 11:57"));
    EXPECT_EQ(model.dividerText(5), QStringLiteral("上午 12:01"));
    // Gaps: 8 inside a run, 16 after it; the newest message is the last.
    EXPECT_EQ(model.rowAt(1)->bottomGap, 8);
    EXPECT_EQ(model.rowAt(2)->bottomGap, 16);
    EXPECT_TRUE(model.rows().last().isLast);
    EXPECT_FALSE(model.rowAt(1)->isLast);
}

TEST_F(MessageTimelineModelTest, ResolvesAvatarsNamesAndRoles)
{
    MessageTimelineInput input;
    input.isGroup = true;
    input.viewerRole = MessageSenderRole::Admin;
    input.myNickname = QStringLiteral("我自己");
    input.myAvatarUrl = QString(); // a user record without an avatar
    input.peerAvatarUrl = QStringLiteral("https://img.test/peer.png");
    input.memberProfiles.insert(QStringLiteral("owner"), { QStringLiteral(" 群主大人 "), QStringLiteral(" https://img.test/o.png "), MessageSenderRole::Owner });
    input.memberProfiles.insert(QStringLiteral("bob"), { QString(), QString(), MessageSenderRole::Member });
    input.friendRemarks.insert(QStringLiteral("bob"), QStringLiteral(" 老鲍 "));
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage mine = textMessage(QStringLiteral("m1"), at, QStringLiteral("me"), true);
    mine.senderAvatarUrl = QStringLiteral("https://img.test/own-message.png");
    ImMessage owner = textMessage(QStringLiteral("o1"), at + 10min, QStringLiteral("owner"));
    owner.senderName = QStringLiteral("记录里的名字");
    ImMessage bob = textMessage(QStringLiteral("b1"), at + 20min, QStringLiteral("bob"));
    bob.senderName = QStringLiteral("鲍勃");
    bob.senderAvatarUrl = QStringLiteral("https://img.test/bob.png");
    ImMessage stranger = textMessage(QStringLiteral("s1"), at + 30min, QStringLiteral("zed"));
    stranger.senderName = QStringLiteral("陌生人");
    // A reply whose recorded sender differs from the quoted message's: no role for the preview.
    ImMessage replyOk = textMessage(QStringLiteral("r1"), at + 40min, QStringLiteral("bob"));
    replyOk.replyTo = ImReplyReference { QStringLiteral("o1"), {}, {}, QStringLiteral("owner"), {}, ImMessageKind::Text, at, QStringLiteral("x") };
    ImMessage replyWrong = replyOk;
    replyWrong.id = QStringLiteral("r2");
    replyWrong.sentAt = at + 41min;
    replyWrong.replyTo->senderImUserId = QStringLiteral("bob");
    input.messages = { mine, owner, bob, stranger, replyOk, replyWrong };
    model.setInput(input);

    const auto rowOf = [this](const char *id) { return model.rowAt(model.rowOfIdentity(QString::fromLatin1(id))); };
    // The empty avatar of my record wins over the message's own: the placeholder shows.
    EXPECT_EQ(rowOf("m1")->avatarUrl, QString());
    EXPECT_EQ(rowOf("m1")->displayName, QStringLiteral("我自己"));
    EXPECT_EQ(rowOf("m1")->role, MessageSenderRole::Admin);
    EXPECT_EQ(rowOf("o1")->avatarUrl, QStringLiteral("https://img.test/o.png"));
    EXPECT_EQ(rowOf("o1")->displayName, QStringLiteral("群主大人"));
    EXPECT_EQ(rowOf("o1")->role, MessageSenderRole::Owner);
    EXPECT_EQ(rowOf("b1")->displayName, QStringLiteral("老鲍"));
    EXPECT_EQ(rowOf("b1")->avatarUrl, QStringLiteral("https://img.test/bob.png"));
    EXPECT_EQ(rowOf("s1")->displayName, QStringLiteral("陌生人"));
    EXPECT_EQ(rowOf("s1")->role, std::nullopt);
    EXPECT_EQ(rowOf("s1")->avatarUrl, std::nullopt); // the peer's avatar is for C2C only
    EXPECT_EQ(rowOf("r1")->replyRole, MessageSenderRole::Owner);
    EXPECT_EQ(rowOf("r2")->replyRole, std::nullopt);

    input.isGroup = false;
    input.myAvatarUrl.reset(); // no user record: the message's own avatar
    model.setInput(input);
    EXPECT_EQ(rowOf("m1")->avatarUrl, QStringLiteral("https://img.test/own-message.png"));
    EXPECT_EQ(rowOf("s1")->avatarUrl, QStringLiteral("https://img.test/peer.png"));
    EXPECT_EQ(rowOf("b1")->displayName, QStringLiteral("鲍勃")); // remarks name group senders only
    EXPECT_EQ(rowOf("r1")->replyRole, std::nullopt);
}

TEST_F(MessageTimelineModelTest, PrependAppendAndChangesAreReportedInPlace)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    show({ textMessage(QStringLiteral("c"), at + 20min), textMessage(QStringLiteral("d"), at + 21min) });
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A view measures rows as soon as it hears of a change: every row must name its own message then.
    int checks = 0;
    const auto consistent = [this, &checks] {
        ++checks;
        for (int row = 0; row < model.rowCount(); ++row) {
            ASSERT_EQ(imMessageIdentity(*model.messageAt(row)), model.rowAt(row)->identity) << row;
            ASSERT_TRUE(model.data(model.index(row), MessageTimelineModel::RevisionRole).isValid()) << row;
        }
    };
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, consistent);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, consistent);

    // Older messages within five minutes of the old first one: its divider goes, its run start changes.
    show({ textMessage(QStringLiteral("a"), at), textMessage(QStringLiteral("b"), at + 18min),
        textMessage(QStringLiteral("c"), at + 20min), textMessage(QStringLiteral("d"), at + 21min) });
    EXPECT_EQ(timelineRowsText(model), QStringLiteral("| +a. | +b c d."));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 3);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(checks, 2);

    inserted.clear();
    changed.clear();
    show({ textMessage(QStringLiteral("a"), at), textMessage(QStringLiteral("b"), at + 18min),
        textMessage(QStringLiteral("c"), at + 20min), textMessage(QStringLiteral("d"), at + 21min),
        textMessage(QStringLiteral("e"), at + 22min) });
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 6);
    // The old last message no longer ends its run.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 5);

    // A receipt changes one row; the same input again changes none.
    const quint64 before = model.data(model.index(6), MessageTimelineModel::RevisionRole).toULongLong();
    changed.clear();
    MessageTimelineInput input = model.input();
    input.messages.last().peerRead = true;
    model.setInput(input);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 6);
    EXPECT_NE(model.data(model.index(6), MessageTimelineModel::RevisionRole).toULongLong(), before);
    changed.clear();
    model.setInput(input);
    EXPECT_EQ(changed.count(), 0);

    // A local copy replaced by the confirmed message with another identity resets.
    input.messages.last().id = QStringLiteral("e-confirmed");
    model.setInput(input);
    EXPECT_EQ(reset.count(), 1);
}

// Older messages put in front are applied in place; the rows, the places by identity and the reply roles must be
// the ones a fresh model makes of the same input.
TEST_F(MessageTimelineModelTest, OlderMessagesInFrontMatchAFreshBuild)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    const auto reply = [](ImMessage message, const QString &quotedId, const QString &quotedSender) {
        message.replyTo = ImReplyReference { quotedId, {}, {}, quotedSender, quotedSender, ImMessageKind::Text, {}, QStringLiteral("原文") };
        return message;
    };
    const QList<ImMessage> shown { textMessage(QStringLiteral("c"), at + 20min),
        reply(textMessage(QStringLiteral("d"), at + 21min, QStringLiteral("bob")), QStringLiteral("a"), QStringLiteral("owner")),
        textMessage(QStringLiteral("e"), at + 22min) };
    struct PrependCase {
        const char *name;
        QList<ImMessage> older;
        int changedRow; // a kept row reported changed, or -1
    };
    const QList<PrependCase> cases {
        { "within five minutes of the first shown: its divider goes",
            { textMessage(QStringLiteral("b"), at + 18min) }, -1 },
        { "a day earlier: the divider stays", { textMessage(QStringLiteral("b"), at - 24h) }, -1 },
        { "the message a shown reply quotes",
            { textMessage(QStringLiteral("a"), at - 1h, QStringLiteral("owner")), textMessage(QStringLiteral("b"), at - 50min) }, 6 },
        { "an id that a shown message has", { textMessage(QStringLiteral("e"), at - 2h) }, -1 },
    };
    // Rows are resolved when first read: each case runs with the shown rows never read and with them read
    // (as a view that laid them out) before the older ones arrive.
    for (const bool readFirst : { false, true }) {
        for (const PrependCase &testCase : cases) {
            SCOPED_TRACE(testCase.name);
            SCOPED_TRACE(readFirst ? "rows read before" : "rows not read before");
            MessageTimelineInput input;
            input.isGroup = true;
            input.memberProfiles.insert(QStringLiteral("owner"), { QStringLiteral("群主"), QString(), MessageSenderRole::Owner });
            input.messages = shown;
            MessageTimelineModel kept(kShanghai, clock);
            kept.setInput(input);
            if (readFirst)
                (void)kept.rows();
            QSignalSpy reset(&kept, &QAbstractItemModel::modelReset);
            QSignalSpy changed(&kept, &QAbstractItemModel::dataChanged);
            input.messages = testCase.older + shown;
            kept.setInput(input);
            MessageTimelineModel fresh(kShanghai, clock);
            fresh.setInput(input);

            EXPECT_EQ(reset.count(), 0);
            ASSERT_EQ(kept.rows(), fresh.rows());
            for (const MessageTimelineRow &row : fresh.rows())
                EXPECT_EQ(kept.rowOfIdentity(row.identity), fresh.rowOfIdentity(row.identity)) << qPrintable(row.identity);
            QList<int> changedRows;
            for (const QList<QVariant> &signal : std::as_const(changed))
                changedRows.append(signal.at(0).toModelIndex().row());
            if (testCase.changedRow >= 0) {
                EXPECT_TRUE(changedRows.contains(testCase.changedRow));
                EXPECT_EQ(kept.rowAt(testCase.changedRow)->replyRole, MessageSenderRole::Owner);
            }

            // A second page in front, then a new message at the end (which compares every row): still the rows,
            // places and texts of a fresh build.
            const auto expectFresh = [&](const char *step) {
                SCOPED_TRACE(step);
                MessageTimelineModel again(kShanghai, clock);
                again.setInput(input);
                ASSERT_EQ(kept.rows(), again.rows());
                for (int row = 0; row < again.rowCount(); ++row) {
                    EXPECT_EQ(kept.rowAt(row)->identity, again.rowAt(row)->identity);
                    EXPECT_EQ(kept.index(row).data(), again.index(row).data());
                    EXPECT_EQ(kept.rowOfIdentity(again.rowAt(row)->identity), again.rowOfIdentity(again.rowAt(row)->identity));
                }
            };
            input.messages = QList<ImMessage> { textMessage(QStringLiteral("y"), at - 72h), textMessage(QStringLiteral("z"), at - 71h) }
                + input.messages;
            kept.setInput(input);
            EXPECT_EQ(reset.count(), 0);
            expectFresh("second page in front");
            input.messages.append(textMessage(QStringLiteral("f"), at + 23min));
            kept.setInput(input);
            expectFresh("new message at the end");
        }
    }
}

// Older messages arrive while a shown message changed too: the rows, texts and places are a fresh build's, and a
// changed message whose row was read (a view laid it out) is reported.
TEST_F(MessageTimelineModelTest, OlderMessagesOverAChangedMessageMatchAFreshBuild)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    const QList<ImMessage> shown { textMessage(QStringLiteral("c"), at + 20min), textMessage(QStringLiteral("d"), at + 21min),
        textMessage(QStringLiteral("e"), at + 30min) };
    struct ChangeCase {
        const char *name;
        std::function<void(ImMessage &)> change;
        bool readFirst;
    };
    const QList<ChangeCase> cases {
        { "text of a row not read", [](ImMessage &m) { m.text = QStringLiteral("改过"); }, false },
        { "text of a row read", [](ImMessage &m) { m.text = QStringLiteral("改过"); }, true },
        { "sender of a row not read", [](ImMessage &m) { m.senderId = QStringLiteral("bob"); }, false },
        { "recalled, row not read", [](ImMessage &m) { m.visibility = ImMessageVisibility::Recalled; }, false },
    };
    for (const ChangeCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MessageTimelineInput input;
        input.messages = shown;
        MessageTimelineModel kept(kShanghai, clock);
        kept.setInput(input);
        if (testCase.readFirst)
            (void)kept.rows();
        QSignalSpy reset(&kept, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&kept, &QAbstractItemModel::dataChanged);
        input.messages = QList<ImMessage> { textMessage(QStringLiteral("a"), at - 2h) } + shown;
        testCase.change(input.messages[2]); // "d"
        kept.setInput(input);
        MessageTimelineModel fresh(kShanghai, clock);
        fresh.setInput(input);
        ASSERT_EQ(kept.rows(), fresh.rows());
        for (int row = 0; row < fresh.rowCount(); ++row)
            EXPECT_EQ(kept.index(row).data(), fresh.index(row).data()) << row;
        const int d = kept.rowOfIdentity(QStringLiteral("d"));
        EXPECT_EQ(d, fresh.rowOfIdentity(QStringLiteral("d")));
        if (testCase.readFirst) {
            const bool reported = reset.count() > 0 || std::any_of(changed.cbegin(), changed.cend(), [d](const QList<QVariant> &signal) {
                return signal.at(0).toModelIndex().row() <= d && d <= signal.at(1).toModelIndex().row();
            });
            EXPECT_TRUE(reported);
        }
    }
}

// Every form of identity finds its message's row (not its divider), before and after older messages go in
// front: ids with spaces, capture notices (whose id another message has), messages without an id, and two
// messages with one id (the later one is found).
TEST_F(MessageTimelineModelTest, IdentitiesFindTheirRowsInEveryForm)
{
    const Instant at = beijing(2024, 3, 6, 8, 0);
    ImMessage spaced = textMessage(QStringLiteral("  p1 "), at);
    ImMessage notice = textMessage(QStringLiteral("n1"), at + 1h);
    notice.kind = ImMessageKind::System;
    notice.captureNotice = ImGroupCaptureNotice { QStringLiteral("cap_1"), QStringLiteral("10001"), QStringLiteral("林"), QStringLiteral("screenshot") };
    ImMessage sameIdAsNotice = textMessage(QStringLiteral("n1"), at + 2h);
    ImMessage noId = textMessage(QString(), at + 3h);
    ImMessage twiceEarly = textMessage(QStringLiteral("d1"), at + 4h, QStringLiteral("alice"), false, QStringLiteral("早"));
    ImMessage twiceLate = textMessage(QStringLiteral("d1"), at + 5h, QStringLiteral("alice"), false, QStringLiteral("晚"));
    const QList<ImMessage> messages { spaced, notice, sameIdAsNotice, noId, twiceEarly, twiceLate };
    const auto expectFound = [this](const QList<ImMessage> &shown) {
        for (int i = 0; i < shown.size(); ++i) {
            const QString identity = imMessageIdentity(shown.at(i));
            SCOPED_TRACE(identity.toStdString());
            const int row = model.rowOfIdentity(identity);
            ASSERT_GE(row, 0);
            EXPECT_EQ(model.rowAt(row)->kind, MessageTimelineRowKind::Message);
            EXPECT_EQ(model.rowAt(row)->identity, identity);
            // Of the two with one id the later one; every other identity is its own message's.
            const int expected = identity == QStringLiteral("d1") ? int(shown.size()) - 1 : i;
            EXPECT_EQ(model.messageAt(row), &model.input().messages.at(expected));
        }
        EXPECT_EQ(model.rowOfIdentity(QStringLiteral("missing")), -1);
        EXPECT_EQ(model.rowOfIdentity(QString()), -1);
    };
    show(messages);
    expectFound(messages);
    const QList<ImMessage> longer = QList<ImMessage> { textMessage(QStringLiteral("o1"), at - 24h),
        textMessage(QStringLiteral("d1"), at - 23h) } + messages;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    show(longer);
    EXPECT_EQ(reset.count(), 0);
    expectFound(longer);
}

TEST(C2cReadReceiptLabelTest, ReadUnreadAndNothing)
{
    const Instant sent = beijing(2024, 3, 6, 8, 0);
    ImMessage mine = textMessage(QStringLiteral("m"), sent, QStringLiteral("me"), true);
    using Status = C2cReadReceiptLabel::Status;
    // Same millisecond as the peer's read time: read; one millisecond later: not read by it.
    EXPECT_EQ(C2cReadReceiptLabel::status(mine, sent), Status::Read);
    ImMessage later = mine;
    later.sentAt = sent + 1ms;
    EXPECT_EQ(C2cReadReceiptLabel::status(later, sent), Status::None);
    later.peerRead = false;
    EXPECT_EQ(C2cReadReceiptLabel::status(later, sent), Status::Unread);
    EXPECT_EQ(C2cReadReceiptLabel::text(Status::Unread), QStringLiteral("未读"));
    // No read time and an unknown mark: nothing; the message's own mark wins.
    EXPECT_EQ(C2cReadReceiptLabel::status(mine, std::nullopt), Status::None);
    mine.peerRead = true;
    EXPECT_EQ(C2cReadReceiptLabel::status(mine, std::nullopt), Status::Read);
    EXPECT_EQ(C2cReadReceiptLabel::text(Status::Read), QStringLiteral("已读"));
    EXPECT_EQ(C2cReadReceiptLabel::key(mine), QStringLiteral("message_read_m"));

    struct Case {
        const char *name;
        std::function<void(ImMessage &)> change;
    };
    const std::vector<Case> none {
        { "others'", [](ImMessage &m) { m.isMine = false; } },
        { "group", [](ImMessage &m) { m.conversationKey = ImConversationKey::group(QStringLiteral("g")); } },
        { "sending", [](ImMessage &m) { m.deliveryState = ImMessageDeliveryState::Sending; } },
        { "failed", [](ImMessage &m) { m.deliveryState = ImMessageDeliveryState::Failed; } },
        { "recalled", [](ImMessage &m) { m.visibility = ImMessageVisibility::Recalled; } },
        { "notice", [](ImMessage &m) { m.kind = ImMessageKind::System; } },
        { "at the epoch", [](ImMessage &m) { m.sentAt = Instant::fromMicros(999); m.peerRead.reset(); } },
    };
    for (const Case &c : none) {
        SCOPED_TRACE(c.name);
        ImMessage message = mine;
        c.change(message);
        EXPECT_EQ(C2cReadReceiptLabel::status(message, sent), Status::None);
    }
}
