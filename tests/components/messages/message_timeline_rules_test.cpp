/*
 * Checks the rules that split a message list into a timeline: when a time divider appears, when
 * two neighbours form one run, and how times, file sizes, voice lengths and image shapes are
 * written out. The functions are called directly, with the time zone and, for divider texts, the
 * current time passed in, so no model or clock is involved. The tests work through boundary values
 * on both sides of a limit, mostly from tables of input and expected result.
 */
#include "components/messages/message_timeline_rules.h"
#include "message_timeline_test_messages.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace timelinetest;
namespace rules = MessageTimelineRules;

// Both predicates get the same pair of messages, which shows that they are not opposites: a
// message two minutes earlier than its predecessor gets no divider and still does not continue the
// run.
TEST(MessageTimelineRulesTest, DividerAndRunFollowTheFiveMinuteAndDayRules)
{
    struct Case {
        const char *name;
        Instant previous;
        Instant next;
        bool divider;
        bool run;
    };
    // Noon is far from either Beijing midnight, so the cases built on it test the elapsed time
    // alone: 299 s gives a run, 300 s a divider.
    const Instant noon = beijing(2024, 3, 5, 12, 0);
    const std::vector<Case> cases {
        { "4:59 apart", noon, noon + 4min + 59s, false, true },
        { "5:00 apart", noon, noon + 5min, true, false },
        // Exactly 300 s can never be a run: the whole-minute divider rule fires first.
        { "300 s apart", noon, noon + 300s, true, false },
        { "before midnight and after it", beijing(2024, 3, 5, 23, 58), beijing(2024, 3, 6, 0, 1), true, false },
        { "end of January and first of February", beijing(2024, 1, 31, 23, 59), beijing(2024, 2, 1, 0, 0), true, false },
        { "new year", beijing(2023, 12, 31, 23, 59, 30), beijing(2024, 1, 1, 0, 0, 10), true, false },
        { "earlier than its predecessor on the same day", noon, noon - 2min, false, false },
        // 23:59:59 UTC+8 and 00:00:00 are one second apart but on two Beijing days.
        { "one second across Beijing midnight", beijing(2024, 6, 1, 23, 59, 59), beijing(2024, 6, 2, 0, 0, 0), true, false },
        // 16:00 UTC is Beijing midnight: 15:58Z and 16:01Z are on two days there though one UTC day.
        { "UTC day, two Beijing days", Instant::fromDateTime(QDateTime(QDate(2024, 6, 1), QTime(15, 58), QTimeZone::utc())),
            Instant::fromDateTime(QDateTime(QDate(2024, 6, 1), QTime(16, 1), QTimeZone::utc())), true, false },
    };
    for (const Case &c : cases) {
        // Names the failing table row in the output, since the expectations below are shared by
        // all of them.
        SCOPED_TRACE(c.name);
        const ImMessage previous = textMessage(QStringLiteral("a"), c.previous);
        const ImMessage next = textMessage(QStringLiteral("b"), c.next);
        EXPECT_EQ(rules::shouldShowMessageTime(&previous, next, kShanghai), c.divider);
        EXPECT_EQ(rules::isContinuationMessage(&previous, next, kShanghai), c.run);
    }
    // The first message of a list has no predecessor, passed as null, and must get a divider.
    EXPECT_TRUE(rules::shouldShowMessageTime(nullptr, textMessage(QStringLiteral("a"), noon), kShanghai));
}

// The pairs here are at most two minutes apart at midday, so time would allow a run and only the
// property under test can prevent it.
TEST(MessageTimelineRulesTest, RunsNeedOneSenderOneSideAndNormalMessages)
{
    const Instant at = beijing(2024, 3, 5, 12, 0);
    const ImMessage first = textMessage(QStringLiteral("a"), at);
    ImMessage other = textMessage(QStringLiteral("b"), at + 1min, QStringLiteral("bob"));
    EXPECT_FALSE(rules::isContinuationMessage(&first, other, kShanghai));

    // My local copy without a sender and my sent message with one form a run; others' never do.
    const ImMessage localCopy = textMessage(QStringLiteral("local-text:1"), at, QString(), true);
    const ImMessage sent = textMessage(QStringLiteral("c"), at + 1min, QStringLiteral("me"), true);
    EXPECT_TRUE(rules::isContinuationMessage(&localCopy, sent, kShanghai));
    const ImMessage unnamed = textMessage(QStringLiteral("d"), at + 1min, QString());
    EXPECT_FALSE(rules::isContinuationMessage(&first, unnamed, kShanghai));
    const ImMessage unnamedFirst = textMessage(QStringLiteral("e"), at, QString());
    // Two empty sender ids are equal, yet they prove nothing about who wrote the messages, so
    // equality alone must not form a run.
    EXPECT_FALSE(rules::isContinuationMessage(&unnamedFirst, textMessage(QStringLiteral("f"), at + 1min, QString()), kShanghai));

    ImMessage recalled = textMessage(QStringLiteral("g"), at + 1min);
    recalled.visibility = ImMessageVisibility::Recalled;
    EXPECT_FALSE(rules::isContinuationMessage(&first, recalled, kShanghai));
    // Being recalled breaks the run from either side: as the later message above, as the earlier
    // one here.
    EXPECT_FALSE(rules::isContinuationMessage(&recalled, textMessage(QStringLiteral("h"), at + 2min), kShanghai));
    ImMessage notice = textMessage(QStringLiteral("i"), at + 1min);
    notice.kind = ImMessageKind::System;
    EXPECT_FALSE(rules::isContinuationMessage(&first, notice, kShanghai));

    ImMessage otherConversation = textMessage(QStringLiteral("j"), at + 1min);
    otherConversation.conversationKey = ImConversationKey::c2c(QStringLiteral("carol"));
    EXPECT_FALSE(rules::isContinuationMessage(&first, otherConversation, kShanghai));
    // The sender id is the same as in the first message; only isMine differs, and that is enough
    // to end the run.
    EXPECT_FALSE(rules::isContinuationMessage(&first, textMessage(QStringLiteral("k"), at + 1min, QStringLiteral("alice"), true), kShanghai));
}

TEST(MessageTimelineRulesTest, DividerTextHasTodayThisYearAndOlderForms)
{
    // Today and this year are judged by calendar against this instant: 31 December 2023 is about
    // two months back but still gets its year.
    const Instant now = beijing(2024, 3, 5, 15, 0);
    struct Case {
        Instant time;
        const char *text;
    };
    const std::vector<Case> cases {
        { beijing(2024, 3, 5, 9, 5), "上午 9:05" },
        { beijing(2024, 3, 5, 12, 30), "下午 12:30" },
        { beijing(2024, 3, 5, 0, 7), "上午 12:07" },
        { beijing(2024, 3, 5, 11, 59), "上午 11:59" },
        { beijing(2024, 3, 4, 23, 0), "3月4日 下午 11:00" }, // no form for yesterday
        { beijing(2024, 1, 15, 14, 7), "1月15日 下午 2:07" },
        { beijing(2023, 12, 31, 0, 0), "2023年12月31日 上午 12:00" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(rules::formatMessageTime(c.time, now, kShanghai), QString::fromUtf8(c.text));
}

TEST(MessageTimelineRulesTest, SizesDurationsAndImageRatios)
{
    // The unit is chosen from the byte count before rounding: 1,048,575 bytes are just under 1 MB,
    // so they stay in KB and round to 1024.0. MB is the largest unit, hence 5120.0 MB.
    const std::vector<std::pair<std::optional<qint64>, const char *>> sizes {
        { std::nullopt, "未知大小" }, { 0, "未知大小" }, { -5, "未知大小" }, { 1, "1 B" }, { 512, "512 B" },
        { 1023, "1023 B" }, { 1024, "1.0 KB" }, { 1'048'575, "1024.0 KB" }, { 1'048'576, "1.0 MB" },
        { 2'621'440, "2.5 MB" }, { 5'368'709'120, "5120.0 MB" },
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(rules::formatBytes(bytes), QString::fromUtf8(text)) << bytes.value_or(-1);

    EXPECT_EQ(rules::formatVoiceSeconds(65), QStringLiteral("1:05"));
    EXPECT_EQ(rules::formatVoiceSeconds(7), QStringLiteral("0:07"));
    EXPECT_EQ(rules::formatVoiceSeconds(0), QStringLiteral("0:00"));
    EXPECT_EQ(rules::formatVoiceSeconds(-3), QStringLiteral("0:00"));

    // Width over height is limited to 0.62 to 1.45: 4000 by 1000 would be 4, 1000 by 4000 would be
    // 0.25. A missing or zero size falls back to 0.82, and 1200 by 1000 passes unchanged as 1.2.
    EXPECT_DOUBLE_EQ(rules::imageAspectRatio({ QStringLiteral("u"), std::nullopt, 4000, 1000 }), 1.45);
    EXPECT_DOUBLE_EQ(rules::imageAspectRatio({ QStringLiteral("u"), std::nullopt, 1000, 4000 }), 0.62);
    EXPECT_DOUBLE_EQ(rules::imageAspectRatio({ QStringLiteral("u"), std::nullopt, std::nullopt, 300 }), 0.82);
    EXPECT_DOUBLE_EQ(rules::imageAspectRatio({ QStringLiteral("u"), std::nullopt, 0, 0 }), 0.82);
    EXPECT_DOUBLE_EQ(rules::imageAspectRatio({ QStringLiteral("u"), std::nullopt, 1200, 1000 }), 1.2);
}
