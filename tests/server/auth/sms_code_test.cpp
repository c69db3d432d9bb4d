/*
 * Checks the sending of SMS codes: the shape and storage of a code, the limit per phone, and which
 * scenes a phone may ask for. Requests go through the harness, delivered codes are read from the
 * inbox, and the inbox count shows that refused requests sent nothing. The last test leaves the
 * harness out and calls the delivery function directly.
 */
#include "auth/account_test_support.h"
#include "core/server_context.h"
#include "store/database.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class SmsCodeTest : public ::testing::Test {
protected:
    Answer send(const char *phone, const char *scene)
    {
        return harness.call("POST", QStringLiteral("/api/v1/auth/sms-codes"),
            Json{{"phone_country_code", "+86"}, {"phone", phone}, {"scene", scene}});
    }

    SmsInbox inbox;
    PlatformHarness harness;
};

TEST_F(SmsCodeTest, ACodeIsSixDigitsKeptOnlyAsADigest)
{
    const Answer answer = send("13800000001", "sign_in");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.data()["expires_in_seconds"], 300);
    const QString code = inbox.code(QStringLiteral("13800000001"), QStringLiteral("sign_in"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
    // Searches the stored text for the plain code as a substring, so a code kept with extra
    // characters around it is caught too.
    for (const SqlRow &row : harness.platform().context().db.rows("SELECT * FROM sms_codes")) {
        for (const char *column : {"salt", "code_digest"})
            EXPECT_FALSE(row.text(column).contains(code));
    }
}

TEST_F(SmsCodeTest, APhoneGetsOneCodeAMinuteWhateverTheScene)
{
    EXPECT_EQ(send("13800000001", "sign_in").status, 200);
    // The second scene differs from the one that got the code and is refused as well, so the limit
    // goes by phone alone.
    for (const char *scene : {"sign_in", "password_reset"}) {
        SCOPED_TRACE(scene);
        const Answer again = send("13800000001", scene);
        EXPECT_EQ(again.status, 429);
        EXPECT_EQ(again.code(), 42901);
    }
    EXPECT_EQ(send("13800000002", "sign_in").status, 200);
    // One message for each of the two phones; the two refused requests delivered nothing.
    EXPECT_EQ(inbox.count(), 2);
}

TEST_F(SmsCodeTest, ScenesCheckTheStateOfThePhone)
{
    struct Case {
        const char *phone;
        const char *scene;
        int status;
        qint64 code;
    };
    // Every case has a phone of its own, otherwise the limit of one code a minute would answer
    // 42901 and hide the code under test.
    const QList<Case> cases{
        {"13800000001", "sign_up", 409, 40006},
        {"13900000001", "password_reset", 404, 40007},
        {"13900000002", "provider_phone_binding", 400, 40010},
        {"13900000003", "login", 400, 40001},
        {"23900000003", "sign_in", 400, 40001},
        {"13900000004", "sign_up", 200, 0},
        {"13800000005", "password_reset", 200, 0},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(std::string(item.phone) + " " + item.scene);
        const Answer answer = send(item.phone, item.scene);
        EXPECT_EQ(answer.status, item.status);
        EXPECT_EQ(answer.code(), item.code);
    }
    // Only the two cases with status 200 may deliver a code.
    EXPECT_EQ(inbox.count(), 2);
}

} // namespace

namespace {

// Without a sink of its own the platform prints the code where whoever runs it reads it.
TEST(SmsDeliveryTest, TheDefaultGatewayPrintsPhoneSceneAndCode)
{
    // An empty sink selects the default gateway. The previous sink is kept and put back before the
    // check, so a failure here can't leave later tests without it.
    const smsDelivery::Sink kept = smsDelivery::setSink({});
    testing::internal::CaptureStdout();
    smsDelivery::deliver(QStringLiteral("13800000001"), QStringLiteral("sign_in"), QStringLiteral("123456"));
    const std::string printed = testing::internal::GetCapturedStdout();
    smsDelivery::setSink(kept);
    EXPECT_EQ(printed, "短信验证码 13800000001 sign_in: 123456\n");
}

} // namespace
