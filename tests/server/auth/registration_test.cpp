/*
 * Registers accounts by SMS code and checks both the new session and the refusals. A code is
 * requested over HTTP, picked up from the SmsInbox and sent back in a consent-bearing body. The
 * refusal test reuses one code throughout, so its order matters: the successful registration comes
 * last and shows that the code and the phone were still free.
 */
#include "auth/account_test_support.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class RegistrationTest : public ::testing::Test {
protected:
    Answer registerWith(Json auth, bool withConsents = true)
    {
        return harness.call("POST", QStringLiteral("/api/v2/auth/registrations"), consentBearing(std::move(auth), withConsents));
    }
    Json auth(const char *phone, const QString &code, const char *password = "newpass123")
    {
        return Json{{"auth_request_id", "reg"}, {"phone_country_code", "+86"}, {"phone", phone}, {"sms_code", json::utf8(code)},
            {"password", password}};
    }

    // Declared before the harness, so it catches codes before the server starts and is destroyed
    // after the server is gone.
    SmsInbox inbox;
    PlatformHarness harness;
};

TEST_F(RegistrationTest, ANewAccountStartsAtProfileCompletionWithItsConsent)
{
    const Json session = registerPhone(harness, inbox, "13900000001");
    ASSERT_TRUE(session.is_object());
    EXPECT_EQ(session["authentication_status"], "authenticated");
    EXPECT_EQ(session["next_step"], "complete_profile");
    EXPECT_EQ(session["user"]["id"], "10013");
    EXPECT_EQ(session["user"]["nickname"], nullptr);
    const QString token = accessTokenOf(session);
    const Json me = harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, token).data();
    EXPECT_EQ(me["next_step"], "complete_profile");
    EXPECT_EQ(me["interests"], Json::array());
    const Json history = harness.call("GET", QStringLiteral("/api/v2/me/legal-consents"), nullptr, token).data();
    ASSERT_EQ(history["items"].size(), 1u);
    // The stored consent must name the same documents, revisions and hashes that the registration
    // sent.
    EXPECT_EQ(history["items"][0]["documents"], legalProof()["documents"]);
    // A later sign-in still leads to profile completion, since nothing has been filled in.
    EXPECT_EQ(signIn(harness, "13900000001", "newpass123")["next_step"], "complete_profile");
}

TEST_F(RegistrationTest, RefusalsLeaveNoAccountBehind)
{
    harness.call("POST", QStringLiteral("/api/v1/auth/sms-codes"), Json{{"phone", "13900000002"}, {"scene", "sign_up"}});
    const QString code = inbox.code(QStringLiteral("13900000002"), QStringLiteral("sign_up"));
    // Adds one and wraps at a million, padded to six digits: 000041 gives 000042 and 999999 gives
    // 000000. The result is well formed and differs from the real code.
    const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    struct Case {
        const char *name;
        Json auth;
        bool consents;
        qint64 code;
    };
    // Each row spoils one thing in an otherwise valid request, so the error code shows which check
    // refused it. The row for 13900000003 presents the code that was sent to 13900000002.
    const QList<Case> cases{
        {"registered phone", auth("13800000001", code), true, 40006},
        {"weak password", auth("13900000002", code, "12345678"), true, 40001},
        {"wrong code", auth("13900000002", wrong), true, 40005},
        {"code of another scene", auth("13900000003", code), true, 40005},
        {"no consent list", auth("13900000002", code), false, 40004},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(registerWith(item.auth, item.consents).code(), item.code);
    }
    // The flat form has no registration path.
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/auth/registrations"), auth("13900000002", code)).status, 404);
    // The data is null when the sign-in fails, which shows that no refused attempt created the
    // account.
    EXPECT_EQ(signIn(harness, "13900000002", "newpass123"), nullptr);
    // The code survived the refusals that came before it was compared.
    EXPECT_EQ(registerWith(auth("13900000002", code)).data()["next_step"], "complete_profile");
}

} // namespace
