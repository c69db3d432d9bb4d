/*
 * Tests the group notice screens on two levels: static helpers that turn notice data into text,
 * and widgets that are filled, clicked and observed through their signals. Rows of the two lists
 * are painted and hold no button widgets, so the tests ask the list for the area of a button
 * within a row and click the viewport there. What a row shows is read from the model's roles. Much
 * of the data is blank, missing or unknown on purpose, to fix the fallback texts.
 */
#include "components/messages/group_management_notice_list.h"
#include "components/messages/group_management_notices_section.h"
#include "components/messages/group_notice_style.h"
#include "components/messages/group_notice_row_list.h"
#include "components/messages/group_notice_section_header.h"
#include "components/messages/group_notice_sections_view.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Renders the HTML and returns what a reader would see. An unescaped name such as <b>x</b> would
// lose its tags here and come out as x, so comparing plain text also proves the escaping.
QString plain(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

TEST(GroupNoticeViewsTest, ManagementNoticesReadWhoChangedWhat)
{
    struct Case {
        const char *name;
        Json notice;
        QString text;
    };
    // A blank operator falls back to 群主 and a missing target to 群成员. An action other than
    // transfer, admin or member gives one general sentence without any name.
    const QList<Case> cases {
        { "transfer without operator", Json { { "action", "transfer" }, { "operator_name", "  " }, { "target_name", "林小雨" } },
            QStringLiteral("群主将群主转让给了林小雨") },
        { "appointed", Json { { "action", "admin" }, { "operator_name", "陈一舟" }, { "target_name", "漫漫" } },
            QStringLiteral("陈一舟将漫漫设为管理员") },
        { "dismissed, target unnamed", Json { { "action", "member" }, { "operator_name", "陈一舟" } },
            QStringLiteral("陈一舟取消了群成员的管理员身份") },
        { "another action", Json { { "action", "mute" }, { "operator_name", "陈一舟" } }, QStringLiteral("群管理身份已更新") },
        { "markup in a name", Json { { "action", "admin" }, { "operator_name", "<b>x</b>" }, { "target_name", "y" } },
            QStringLiteral("<b>x</b>将y设为管理员") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain(GroupManagementNoticesSection::noticeSpan(c.notice, nullptr)), c.text);
    }
    // A time that can't be parsed and a missing one both give an empty text, not an error.
    EXPECT_EQ(GroupManagementNoticesSection::formatTime(Json { { "occurred_at", "yesterday" } }), QString());
    EXPECT_EQ(GroupManagementNoticesSection::formatTime(Json::object()), QString());
    EXPECT_EQ(GroupManagementNoticesSection::formatTime(Json { { "occurred_at", "2026-12-17T09:05:00+08:00" } }),
        QStringLiteral("2026/12/17 09:05"));
}

TEST(GroupNoticeViewsTest, HeadersCountsLabelsAndTimes)
{
    EXPECT_FALSE(GroupNoticeSectionHeader::badgeText(0));
    // Zero and an unknown count both mean no badge at all; 99 is the last number written out, and
    // 120 becomes 99+.
    EXPECT_FALSE(GroupNoticeSectionHeader::badgeText(std::nullopt));
    EXPECT_EQ(GroupNoticeSectionHeader::badgeText(99), QStringLiteral("99"));
    EXPECT_EQ(GroupNoticeSectionHeader::badgeText(120), QStringLiteral("99+"));
    EXPECT_EQ(GroupNoticeSectionsView::processedStatusLabel(QStringLiteral("approved")), QStringLiteral("已同意"));
    EXPECT_EQ(GroupNoticeSectionsView::processedStatusLabel(QStringLiteral("canceled")), QStringLiteral("已取消"));
    // A status without a label of its own gets the general 已处理.
    EXPECT_EQ(GroupNoticeSectionsView::processedStatusLabel(QStringLiteral("expired")), QStringLiteral("已处理"));
    // The message is trimmed first, so one made of blanks counts as not filled in.
    EXPECT_EQ(GroupNoticeSectionsView::messageText(QStringLiteral("  ")), QStringLiteral("附言：未填写"));
    EXPECT_EQ(GroupNoticeSectionsView::messageText(QStringLiteral(" 你好 ")), QStringLiteral("附言：你好"));
    EXPECT_EQ(GroupNoticeSectionsView::formatTimestamp(std::nullopt), QStringLiteral("时间未知"));
    // 01:02 in UTC is shown as 09:02, eight hours ahead, and the year is left out.
    EXPECT_EQ(GroupNoticeSectionsView::formatTimestamp(Instant::parseIso(QStringLiteral("2026-03-04T01:02:00Z"))),
        QStringLiteral("03-04 09:02"));
}

TEST(GroupNoticeViewsTest, AFailedSectionWithoutItemsOffersARetryOfThatSectionOnly)
{
    GroupNoticeState state;
    // The section has an error and no items, which is the state that brings up the retry button.
    state.removed.errorMessage = QStringLiteral("网络连接失败");
    GroupNoticeSectionsView view;
    view.setState(state);
    QList<GroupNoticeSection> retried;
    // The signal carries the section, so the list records both how often a retry was asked for and
    // for which section.
    QObject::connect(&view, &GroupNoticeSectionsView::retryRequested, [&](GroupNoticeSection section) { retried.append(section); });
    auto *retry = view.findChild<QPushButton *>(QStringLiteral("group_notice_retry_removed"));
    ASSERT_TRUE(retry);
    retry->click();
    EXPECT_EQ(retried, QList<GroupNoticeSection> { GroupNoticeSection::removed });
    // The pending section has no error, so it must not get a retry button of its own.
    EXPECT_FALSE(view.findChild<QPushButton *>(QStringLiteral("group_notice_retry_pending")));
    bool failureShown = false;
    for (const QLabel *label : view.findChildren<QLabel *>())
        failureShown = failureShown || label->text() == QStringLiteral("网络连接失败");
    EXPECT_TRUE(failureShown);
}

TEST(GroupNoticeViewsTest, APaintedManagementRowAsksToMarkOnlyWhileUnreadAndNoMarkRuns)
{
    GroupManagementNoticeList list;
    // The height of 10 is far too small for two rows. The list has to grow by itself, which the
    // last check of this test relies on.
    list.resize(400, 10);
    list.show();
    // The second notice has a read_at, which makes it read, and no group_name, which brings up the
    // fallback name 群聊 checked below.
    const QList<GroupManagementNotice> notices {
        { QStringLiteral("7"), Json { { "id", 7 }, { "group_name", "周末约饭" }, { "action", "admin" } } },
        { QStringLiteral("8"), Json { { "id", 8 }, { "action", "transfer" }, { "read_at", "2026-12-17T09:00:00" } } },
    };
    QSignalSpy asked(&list, &GroupManagementNoticeList::markReadRequested);
    const auto clickMark = [&list](int row) {
        // The rectangle is in viewport coordinates, so the click has to go to the viewport and not
        // to the list itself. It is asked for anew at each click because the rows were just set
        // again.
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, GroupManagementNoticeList::markArea(rect).center());
    };
    const struct {
        bool marking;
        int row;
        QStringList asked;
    } cases[] = {
        { false, 0, { QStringLiteral("7") } },
        { false, 1, {} }, // already read: "已读"
        { true, 0, {} }, // a mark runs: every "标为已读" is off
    };
    for (const auto &c : cases) {
        list.setNotices(notices, c.marking);
        // Cleared after the rows are set and before the click, so that just the signals of this
        // click are counted.
        asked.clear();
        clickMark(c.row);
        QStringList ids;
        // The first argument of the signal is the id of the notice. An empty list of ids means the
        // click asked for nothing.
        for (const QList<QVariant> &call : asked)
            ids.append(call.at(0).toString());
        EXPECT_EQ(ids, c.asked) << c.row << " " << c.marking;
    }
    EXPECT_EQ(list.model()->index(1, 0).data(GroupManagementNoticeList::GroupNameRole).toString(), QStringLiteral("群聊"));
    EXPECT_GE(list.height(), 2 * GroupNoticeStyle::standard().managementRowMinHeight) << "as tall as its rows";
}

TEST(GroupNoticeViewsTest, APaintedPendingCardDecidesByItsButtonsExceptWhileItsDecisionRuns)
{
    GroupNoticeRowList list(GroupNoticeSection::pending);
    list.resize(420, 10);
    list.show();
    // Both applications belong to group 3 and differ in id, source and message. That lets the
    // cases block one card and check that the other still answers.
    ManagedGroupApplicationNotice invited;
    invited.applicationId = 11;
    invited.groupId = 3;
    invited.applicantNickname = QStringLiteral("漫漫");
    invited.requestSource = QStringLiteral("member_invite");
    invited.applicationMessage = QStringLiteral("   ");
    ManagedGroupApplicationNotice applied = invited;
    applied.applicationId = 12;
    applied.requestSource = QStringLiteral("search");
    applied.applicationMessage = QStringLiteral("一起吃饭吧");
    QSignalSpy asked(&list, &GroupNoticeRowList::decideRequested);
    const auto clickAt = [&list](int row, bool approve) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
            (approve ? GroupNoticeRowList::approveArea(rect) : GroupNoticeRowList::rejectArea(rect)).center());
    };
    const struct {
        // Keys have the form group id, colon, application id: 3:11 is application 11 in group 3.
        QSet<QString> processing;
        int row;
        bool approve;
        QString asked; // "id:decision", empty for none
    } cases[] = {
        { {}, 0, true, QStringLiteral("11:approve") },
        { {}, 1, false, QStringLiteral("12:reject") },
        { { QStringLiteral("3:11") }, 0, true, {} }, // its decision runs: a progress arc in place of the buttons
        { { QStringLiteral("3:11") }, 1, true, QStringLiteral("12:approve") }, // the other card keeps its buttons
    };
    for (const auto &c : cases) {
        list.setApplications({ invited, applied }, c.processing);
        asked.clear();
        clickAt(c.row, c.approve);
        QString got;
        // A blocked card sends no signal, and first() must not be called on an empty list, so the
        // text then stays empty.
        if (!asked.isEmpty())
            got = QStringLiteral("%1:%2")
                      .arg(asked.first().at(0).value<ManagedGroupApplicationNotice>().applicationId)
                      .arg(asked.first().at(1).toString());
        EXPECT_EQ(got, c.asked) << c.row;
    }
    const QModelIndex first = list.model()->index(0, 0);
    // The source member_invite reads as being invited, while search reads as applying. The blank
    // message of this card turns into the 未填写 text.
    EXPECT_EQ(first.data(GroupNoticeRowList::VerbRole).toString(), QStringLiteral("受邀加入 "));
    EXPECT_EQ(first.data(GroupNoticeRowList::MessageRole).toString(), QStringLiteral("附言：未填写"));
    EXPECT_EQ(list.model()->index(1, 0).data(GroupNoticeRowList::VerbRole).toString(), QStringLiteral("申请加入 "));
    // Both cards show whole: the list is as tall as its rows, the second below the first.
    EXPECT_GE(list.height(), list.visualRect(list.model()->index(1, 0)).bottom());
    // The second card has to start below the buttons of the first, or a click could land on the
    // wrong card.
    EXPECT_GT(list.visualRect(list.model()->index(1, 0)).top(), GroupNoticeRowList::approveArea(list.visualRect(first)).bottom());
}

TEST(GroupNoticeViewsTest, ARemovalRowTagsItsSourceAndFallsBackToAnUnknownTime)
{
    GroupNoticeRowList list(GroupNoticeSection::removed);
    ManagedGroupRemovalNotice byManagers;
    byManagers.recordId = 1;
    byManagers.leaveSource = QStringLiteral("management");
    byManagers.occurredAt = Instant::parseIso(QStringLiteral("2026-03-04T01:02:00Z"));
    ManagedGroupRemovalNotice other;
    other.recordId = 2;
    // A source without a label is shown as it stands, so self_quit appears unchanged in the tag;
    // the third notice has no source and gets an empty tag.
    other.leaveSource = QStringLiteral("self_quit");
    ManagedGroupRemovalNotice unnamed;
    // No time is set here, so the time line keeps its prefix and ends in 时间未知.
    unnamed.recordId = 3;
    list.setRemovals({ byManagers, other, unnamed });
    const auto at = [&list](int row, int role) { return list.model()->index(row, 0).data(role).toString(); };
    EXPECT_EQ(at(0, GroupNoticeRowList::TagRole), QStringLiteral("群管理移出"));
    EXPECT_EQ(at(0, GroupNoticeRowList::TimeRole), QStringLiteral("处理时间：03-04 09:02"));
    EXPECT_EQ(at(1, GroupNoticeRowList::TagRole), QStringLiteral("self_quit"));
    EXPECT_EQ(at(2, GroupNoticeRowList::TagRole), QString());
    EXPECT_EQ(at(2, GroupNoticeRowList::TimeRole), QStringLiteral("处理时间：时间未知"));
    EXPECT_EQ(at(2, GroupNoticeRowList::VerbRole), QStringLiteral("被移出 "));
}

} // namespace
