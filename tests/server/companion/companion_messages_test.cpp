// A booking's service messages and its money and after-sales records on the local platform: the sample
// conversation of cb-6401 (林小雨 10001 and 旅行者苏苏 10006) page by page, a new message with its refusals and its
// replay, and the payment attempts, refunds and disputes each read only by whom they belong to.
#include "companion/companion_calls.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kMessagesBuyer = 10001;
constexpr qint64 kMessagesStaff = 10006;
// The message tests share this thread; 10002 is on neither side of it and stands for the stranger.
const QString kThread = QStringLiteral("/bookings/cb-6401/messages");

class CompanionMessagesTest : public ::testing::Test {
protected:
    // Declared before the calls that are built on it, since members are constructed in this order.
    // GoogleTest makes a new fixture for each test, so each starts with its own harness.
    PlatformHarness harness;
    CompanionCalls calls{harness};
};

TEST_F(CompanionMessagesTest, TheConversationComesNewestFirstToBothSidesAndANewMessageLeadsIt)
{
    int pages = 0;
    const std::vector<Json> all = calls.all(kThread, kMessagesBuyer, 0, &pages);
    // Fatal, because the entries below are read by index. With 23 messages over two pages, the
    // count holds only if the cursor was followed and no message was repeated or lost.
    ASSERT_EQ(all.size(), 23u);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(all[0]["text"], "好的，到时见。");
    EXPECT_EQ(all[0]["sender_user_id"], "10001");
    EXPECT_EQ(all[1]["sender_name"], "旅行者苏苏");
    // Markup in a text comes back exactly as written, neither escaped nor stripped.
    EXPECT_EQ(all[4]["text"], "<b>重要</b>：同行的朋友膝盖不好，少走台阶。");
    EXPECT_EQ(calls.all(kThread, kMessagesStaff).size(), 23u);

    const Answer sent = calls.post(kThread, Json{{"text", "  明天十点见  "}}, kMessagesStaff, QStringLiteral("msg-1"));
    ASSERT_EQ(sent.code(), 0) << sent.body.toStdString();
    EXPECT_EQ(sent.data()["text"], "明天十点见");
    // The same key and body replay the first answer and add nothing.
    const Answer replay = calls.post(kThread, Json{{"text", "  明天十点见  "}}, kMessagesStaff, QStringLiteral("msg-1"));
    // The repeat sends the untrimmed text again, as a replay needs the same body as well as the
    // same key.
    EXPECT_EQ(replay.header("Idempotent-Replayed"), "true");
    EXPECT_EQ(replay.data()["id"], sent.data()["id"]);
    // Read from the other side: the buyer finds the staff member's message first.
    const Json latest = calls.first(kThread, kMessagesBuyer);
    EXPECT_EQ(latest["id"], sent.data()["id"]);
    EXPECT_EQ(latest["sender_user_id"], "10006");
    // Two posts but one message: 23 + 1 = 24.
    EXPECT_EQ(calls.all(kThread, kMessagesBuyer).size(), 24u);
}

TEST_F(CompanionMessagesTest, MessagesAreRefusedOutsideTheBookingAndWhereTheServerAllowsNone)
{
    // A stranger gets the same not-found answer for reading and for writing, so neither reveals
    // that the booking exists. The long text is one character past the limit; the limit counts
    // characters, as 2000 of these would already be 6000 bytes in UTF-8.
    calls.expectAnswers({
        {"no text", "POST", kThread, Json{{"text", "   "}}, kMessagesBuyer, 40001, "请填写消息内容"},
        {"a text past 2000 characters", "POST", kThread, Json{{"text", QString(2001, QChar(u'字')).toStdString()}},
            kMessagesBuyer, 40001, "消息内容不能超过2000个字"},
        {"somebody else's booking", "POST", kThread, Json{{"text", "你好"}}, 10002, 40401, "订单不存在"},
        {"somebody else reads", "GET", kThread, nullptr, 10002, 40401, "订单不存在"},
        {"a booking that allows no messages", "POST", QStringLiteral("/bookings/cb-6402/messages"),
            Json{{"text", "你好"}}, kMessagesBuyer, 40995, "当前预约暂不可发送消息"},
        {"a cursor that is not ours", "GET", kThread + QStringLiteral("?cursor=zzz"), nullptr, kMessagesBuyer, 40001},
    });
}

struct RecordCase {
    const char *what;
    QString path;
    qint64 userId;
    // 0 expects the record itself; for another code only the refusal is checked.
    qint64 code;
    // Null where the record's role is not compared.
    const char *viewerRole;
};

// Being staff on the booking is not enough to read its records. The same staff member is refused
// dp-6401, which the buyer reported, but reads dp-6402 as its reporter, while the buyer reads
// both.
TEST_F(CompanionMessagesTest, RecordsAreReadOnlyByTheirBuyerOrTheirReporter)
{
    const std::vector<RecordCase> cases = {
        {"the buyer's payment", QStringLiteral("/payment-attempts/pa-6401/detail"), kMessagesBuyer, 0, nullptr},
        {"the staff member's look at a payment", QStringLiteral("/payment-attempts/pa-6401/detail"), kMessagesStaff, 40401, nullptr},
        {"the buyer's refund", QStringLiteral("/refunds/rf-6401"), kMessagesBuyer, 0, nullptr},
        {"the staff member's look at a refund", QStringLiteral("/refunds/rf-6401"), kMessagesStaff, 40401, nullptr},
        {"the buyer's own dispute", QStringLiteral("/disputes/dp-6401"), kMessagesBuyer, 0, "buyer"},
        {"staff on a dispute the buyer reported", QStringLiteral("/disputes/dp-6401"), kMessagesStaff, 40401, nullptr},
        {"the reporter of a dispute", QStringLiteral("/disputes/dp-6402"), kMessagesStaff, 0, "reporter"},
        {"the buyer of that dispute", QStringLiteral("/disputes/dp-6402"), kMessagesBuyer, 0, "buyer"},
        {"a stranger", QStringLiteral("/disputes/dp-6402"), 10002, 40401, nullptr},
        {"no such payment", QStringLiteral("/payment-attempts/pa-none/detail"), kMessagesBuyer, 40401, nullptr},
    };
    for (const RecordCase &item : cases) {
        SCOPED_TRACE(item.what);
        const Answer answer = calls.get(item.path, item.userId);
        // A mismatch ends the whole test, not just this row; the trace above names the row that
        // failed.
        ASSERT_EQ(answer.code(), item.code) << answer.body.toStdString();
        if (item.code != 0)
            continue;
        EXPECT_EQ(answer.data()["booking_id"], "cb-6401");
        // The guard keeps a null pointer out of the comparison, which would read it as a string.
        if (item.viewerRole)
            EXPECT_EQ(answer.data()["viewer_role"], item.viewerRole);
    }
    // The record of another booking says its own booking.
    EXPECT_EQ(calls.get(QStringLiteral("/payment-attempts/pa-6421/detail")).data()["booking_id"], "cb-6402");
    const Json refund = calls.get(QStringLiteral("/refunds/rf-6401")).data();
    EXPECT_EQ(refund["reason"], "<b>加时取消</b>，退回加时费用");
    EXPECT_EQ(refund["payment_id"], "pa-6404");
}

// The path ending in /detail only reads an attempt, while the bare path checks it and may settle
// it. The pending state must therefore be read before the first check.
TEST_F(CompanionMessagesTest, ACheckSettlesAnOpenAttemptWithItsChannelAndLeavesASettledOneAsItIs)
{
    const Json before = calls.get(QStringLiteral("/payment-attempts/pa-6402/detail")).data();
    EXPECT_EQ(before["status"], "PENDING");
    EXPECT_FALSE(before.contains("channel_result"));

    const Answer checked = calls.get(QStringLiteral("/payment-attempts/pa-6402"));
    ASSERT_EQ(checked.code(), 0) << checked.body.toStdString();
    EXPECT_EQ(checked.data()["status"], "SUCCEEDED");
    EXPECT_TRUE(checked.data()["paid_at"].is_string());
    // The detail read now agrees, so the check stored its result and did not merely answer it.
    EXPECT_EQ(calls.get(QStringLiteral("/payment-attempts/pa-6402/detail")).data()["status"], "SUCCEEDED");
    // The booking shows the settled attempt too.
    const Json booking = calls.get(QStringLiteral("/bookings/cb-6401")).data();
    EXPECT_EQ(booking["payment_attempts"][1]["status"], "SUCCEEDED");

    // A check does not turn a closed attempt into a paid one.
    const Answer closed = calls.get(QStringLiteral("/payment-attempts/pa-6403"));
    EXPECT_EQ(closed.data()["status"], "CLOSED");
    // The check is refused to the staff member just as the detail is.
    EXPECT_EQ(calls.get(QStringLiteral("/payment-attempts/pa-6402"), kMessagesStaff).code(), 40401);
}

} // namespace
