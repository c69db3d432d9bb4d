/*
 * Checks how a notification turns into what a row shows: icon, label and colours from its event
 * type, a summary split into plain and emphasised runs, and a time text. Items are parsed from
 * small JSON texts, so a case names only the fields it is about. The time cases pass their own
 * now, so the result does not hang on the day of the run.
 */
#include "api/notification/notification_records.h"
#include "components/notification/notification_presentation.h"
#include "components/notification/system_message_time.h"

#include <gtest/gtest.h>

namespace {

NotificationItem itemWith(const char *json)
{
    return NotificationItem::fromJson(Json::parse(json));
}

TEST(NotificationPresentationTest, VisualsFollowTheTypeTable)
{
    // Surrounding spaces and letter case do not matter to the type lookup.
    EXPECT_EQ(LocalNotificationVisual::fromType(QStringLiteral("  SECURITY ")).label, QStringLiteral("安全通知"));
    EXPECT_EQ(LocalNotificationVisual::fromType(QStringLiteral("moderation.content.disposed.offline")).label,
        QStringLiteral("审核通知"));
    EXPECT_EQ(LocalNotificationVisual::fromType(QString()).kind, LocalNotificationIconKind::generic);
    EXPECT_EQ(LocalNotificationVisual::fromType(QStringLiteral("unknown.event")).label, QStringLiteral("通用通知"));
    EXPECT_EQ(LocalNotificationVisual::fromType(QStringLiteral("platform")).kind, LocalNotificationIconKind::announcement);

    // The status lookup is stricter than the type lookup: the capital M alone leaves the item
    // without a status label.
    EXPECT_FALSE(NotificationPresentation::forItem(itemWith(R"({"event_type":"Moderation.report.accepted"})")).statusLabel);
    const NotificationPresentation none = NotificationPresentation::forItem(itemWith("{}"));
    EXPECT_FALSE(none.statusLabel);
    EXPECT_EQ(none.statusColor, QColor::fromRgba(0xFF6C726E));

    const LocalNotificationVisual rejected
        = NotificationPresentation::visualFor(itemWith(R"({"event_type":"moderation.report.rejected"})"));
    EXPECT_EQ(rejected.kind, LocalNotificationIconKind::moderation);
    EXPECT_EQ(rejected.label, QStringLiteral("审核通知"));
    EXPECT_EQ(rejected.foreground, QColor::fromRgba(0xFFD97706));
    // The tolerance takes in an alpha rounded to 8 bits, such as 26/255, about 0.102.
    EXPECT_NEAR(rejected.background.alphaF(), 0.10, 0.01);
    EXPECT_EQ(NotificationPresentation::visualFor(itemWith(R"({"event_type":"comment.reply.created"})")),
        LocalNotificationVisual::fromType(QStringLiteral("comment")));

    const NotificationPresentation accepted
        = NotificationPresentation::forItem(itemWith(R"({"event_type":"moderation.report.accepted"})"));
    EXPECT_EQ(accepted.statusTextColor(), QColor::fromRgba(0xFF1E5E44));
    EXPECT_EQ(NotificationPresentation::forItem(itemWith(R"({"event_type":"membership.expired"})")).statusTextColor(),
        QColor::fromRgba(0xFF1C1F1B));
}

TEST(NotificationPresentationTest, TextRunsEmphasiseThePhrasesAndTheActor)
{
    using Runs = QList<NotificationTextRun>;
    EXPECT_EQ(NotificationPresentation::textRuns(
                  itemWith(R"({"event_type":"moderation.report.rejected","summary":"你的举报未被采纳"})")),
        (Runs{{QStringLiteral("你的举报"), false}, {QStringLiteral("未被采纳"), true}}));
    // Both phrases match at the start; the longer one wins although it is listed second, so the
    // text is not split after 已接受.
    EXPECT_EQ(NotificationPresentation::textRuns(QStringLiteral("已接受邀请"),
                  {QStringLiteral("已接受"), QStringLiteral("已接受邀请")}),
        (Runs{{QStringLiteral("已接受邀请"), true}}));
    // The actor name is trimmed before the search and emphasised at both places it occurs.
    EXPECT_EQ(NotificationPresentation::textRuns(itemWith(R"({"summary":"小明赞了你，小明","actor_name":" 小明 "})")),
        (Runs{{QStringLiteral("小明"), true}, {QStringLiteral("赞了你，"), false}, {QStringLiteral("小明"), true}}));
    // A name of spaces only must add no phrase.
    EXPECT_EQ(NotificationPresentation::textRuns(itemWith(R"({"summary":"文本","actor_name":"   "})")),
        (Runs{{QStringLiteral("文本"), false}}));
    EXPECT_TRUE(NotificationPresentation::textRuns(QString(), {QStringLiteral("x")}).isEmpty());
}

TEST(NotificationPresentationTest, TimeTextsByDayDifference)
{
    const QDateTime now(QDate(2025, 3, 16), QTime(18, 0));
    struct Case {
        QDateTime at;
        QDateTime now;
        const char16_t *text;
    };
    const QDateTime newYear(QDate(2025, 1, 20), QTime(10, 0));
    // Calendar days count, not hours: 23:59 the day before is 昨天 at 18:00, though only about 18
    // hours old. Three days back gives the weekday, twelve the date, and a future day also the
    // date. The last two rows share 31 December: 20 days on it is written with its year, 2 days on
    // the weekday comes first.
    for (const Case &row : {Case{QDateTime(QDate(2025, 3, 16), QTime(9, 5)), now, u"09:05"},
             Case{QDateTime(QDate(2025, 3, 15), QTime(23, 59)), now, u"昨天"},
             Case{QDateTime(QDate(2025, 3, 13), QTime(8, 0)), now, u"星期四"},
             Case{QDateTime(QDate(2025, 3, 4), QTime(8, 0)), now, u"3月4日"},
             Case{QDateTime(QDate(2025, 3, 20), QTime(8, 0)), now, u"3月20日"},
             Case{QDateTime(QDate(2024, 12, 31), QTime(8, 0)), newYear, u"2024/12/31"},
             Case{QDateTime(QDate(2024, 12, 31), QTime(8, 0)), QDateTime(QDate(2025, 1, 2), QTime(7, 0)), u"星期二"}}) {
        SCOPED_TRACE(row.at.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(formatSystemMessageTime(Instant::fromDateTime(row.at), row.now), QString::fromUtf16(row.text));
    }
    EXPECT_EQ(formatSystemMessageTime(std::nullopt, now), QString());
}

} // namespace
