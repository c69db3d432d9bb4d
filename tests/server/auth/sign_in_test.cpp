/*
 * Posts password and SMS sign-ins to the platform through the harness and checks the HTTP status,
 * the numeric code in the envelope and the session fields that come back. The SMS tests follow one
 * path: ask for a code for a phone and scene, read it from the inbox, then post it as a sign-in. A
 * phone without an account takes one step more, where the answer holds a setup token that is
 * traded, with a password, for a session. Refusals are told apart by their numeric codes, since
 * many of them share status 400.
 */
#include "auth/account_test_support.h"
#include "core/times.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// Takes the body by value, so the caller's copy stays as it was. By the merge patch rules a null
// in the patch removes the key, so patching auth_request_id with nullptr sends a body without that
// field, not one holding null. Keys the patch doesn't name are kept.
Json patched(Json body, const Json &patch)
{
    body.merge_patch(patch);
    return body;
}

// googletest builds a new fixture for each test, so the inbox and harness objects are not shared
// between tests. Members are constructed in declaration order and destroyed in reverse, so the
// inbox exists before the harness and outlives it.
class SignInTest : public ::testing::Test {
protected:
    Answer post(const QString &path, const Json &body) { return harness.call("POST", path, body); }

    SmsInbox inbox;
    PlatformHarness harness;
};

TEST_F(SignInTest, APasswordSignsInInBothFormsAndTheTokenSignsRequestsIn)
{
    // The first phone carries spaces, a +86 prefix and outer blanks, the second is the bare
    // number. Both must reach account 10001, so the number has to be normalised before the lookup.
    const QList<QPair<QString, Json>> forms{
        {QStringLiteral("/api/v1/auth/sessions"), passwordSignInBody(" +86 138 0000 0001 ")},
        {QStringLiteral("/api/v2/auth/sessions"), consentBearing(passwordSignInBody("13800000001"))},
    };
    for (const auto &[path, body] : forms) {
        SCOPED_TRACE(path.toStdString());
        const Answer answer = post(path, body);
        // Asserts rather than expects, because the lines below index into a session that a refusal
        // would not carry. The body is printed to show the cause.
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const Json &session = answer.data();
        std::vector<std::string> keys;
        for (const auto &item : session.items())
            keys.push_back(item.key());
        // Comparing vectors makes the order of the fields part of the check: a field added,
        // dropped, renamed or moved fails here.
        EXPECT_EQ(keys, (std::vector<std::string>{"authentication_status", "session_id", "access_token", "refresh_token",
                            "token_type", "access_expires_at", "refresh_expires_at", "next_step", "user"}));
        EXPECT_EQ(session["authentication_status"], "authenticated");
        EXPECT_EQ(session["token_type"], "Bearer");
        EXPECT_EQ(session["next_step"], "entry_home");
        EXPECT_EQ(session["user"]["id"], "10001");
        EXPECT_EQ(session["user"]["status"], "normal");
        EXPECT_EQ(session["user"]["phone_masked"], "138****0001");
        EXPECT_EQ(session["user"]["creator"], false);
        EXPECT_TRUE(session["user"]["capabilities"].is_object());
        // Uses the token from this very answer, which proves that the issued token authenticates a
        // request and belongs to the same account.
        const Answer me = harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, accessTokenOf(session));
        EXPECT_EQ(me.data()["id"], "10001");
    }
    // The consent-bearing sign-in left its consent on the account.
    const Answer history = harness.call("GET", QStringLiteral("/api/v2/me/legal-consents"), nullptr, harness.tokenFor(10001));
    // Two sign-ins ran, but the v1 body carried no consents, so one entry is expected, not two.
    EXPECT_EQ(history.data()["items"].size(), 1u);
}

TEST_F(SignInTest, RefusalsNameTheirCause)
{
    struct Case {
        const char *name;
        QString path;
        Json body;
        int status;
        qint64 code;
    };
    // Each of these bodies starts from a valid consent-bearing one and spoils a single part, so
    // the refusal can only come from that part.
    Json badProof = consentBearing(passwordSignInBody("13800000001"));
    badProof["legal_proof"]["documents"][0]["sha256"] = std::string(64, 'a');
    Json staleConsents = consentBearing(passwordSignInBody("13800000001"));
    staleConsents["auth"]["consents"][1]["document_version"] = "privacy-policy-20240101";
    Json unconsented = consentBearing(passwordSignInBody("13800000001"), false);
    const QString v1 = QStringLiteral("/api/v1/auth/sessions");
    const QString v2 = QStringLiteral("/api/v2/auth/sessions");
    // A wrong password and an unknown phone must give the same status and code, so the answer does
    // not reveal which numbers have accounts. The number in the third case has ten digits instead
    // of eleven.
    const QList<Case> cases{
        {"wrong password", v1, passwordSignInBody("13800000001", "marovane124"), 400, 40003},
        {"unknown phone reads the same", v1, passwordSignInBody("13800009999"), 400, 40003},
        {"not a mobile number", v1, passwordSignInBody("1380000001"), 400, 40001},
        {"empty password", v1, passwordSignInBody("13800000001", ""), 400, 40001},
        {"other country", v1, patched(passwordSignInBody("13800000001"), Json{{"phone_country_code", "+1"}}), 400, 40001},
        {"no request id", v1, patched(passwordSignInBody("13800000001"), Json{{"auth_request_id", nullptr}}), 400, 40001},
        {"outside account", v1,
            Json{{"auth_request_id", "r"}, {"login_type", "provider"}, {"provider", "weixin"}, {"provider_credential", "{}"}}, 400,
            40010},
        {"unknown login type", v1, patched(passwordSignInBody("13800000001"), Json{{"login_type", "face"}}), 400, 40001},
        {"flat body on the consent path", v2, passwordSignInBody("13800000001"), 400, 40001},
        {"proof of another release", v2, badProof, 400, 40004},
        {"consents of another revision", v2, staleConsents, 400, 40004},
        {"no consent list", v2, unconsented, 400, 40004},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = post(item.path, item.body);
        EXPECT_EQ(answer.status, item.status);
        EXPECT_EQ(answer.code(), item.code);
        // A missing message and an empty one both fail here, since value_or turns the missing one
        // into an empty string.
        EXPECT_FALSE(json::string(answer.envelope, "message").value_or(QString()).isEmpty());
    }
    EXPECT_EQ(harness.callRaw("POST", v1, "{nope", "application/json").code(), 40001);
}

TEST_F(SignInTest, WrongPasswordsHoldThePhoneBeforeTheRightOneIsTried)
{
    // All five guesses must still get the plain wrong-password code, so the hold may start only
    // after the fifth failure.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post(QStringLiteral("/api/v1/auth/sessions"), passwordSignInBody("13800000002", "guess0000")).code(), 40003);
    // This sixth try leaves the password at the helper's default, which signs in the other phone
    // below. It must be refused with 429 because of the hold, whatever password it carries.
    const Answer held = post(QStringLiteral("/api/v1/auth/sessions"), passwordSignInBody("13800000002"));
    EXPECT_EQ(held.status, 429);
    EXPECT_EQ(held.code(), 42902);
    // Another phone is not held, and an SMS sign-in of the held one still works.
    EXPECT_EQ(post(QStringLiteral("/api/v1/auth/sessions"), passwordSignInBody("13800000001")).status, 200);
    post(QStringLiteral("/api/v1/auth/sms-codes"), Json{{"phone", "13800000002"}, {"scene", "sign_in"}});
    const Answer bySms = post(QStringLiteral("/api/v1/auth/sessions"),
        Json{{"auth_request_id", "r"}, {"login_type", "sms"}, {"phone", "13800000002"},
            {"sms_code", json::utf8(inbox.code(QStringLiteral("13800000002"), QStringLiteral("sign_in")))}});
    EXPECT_EQ(bySms.data()["user"]["id"], "10002");
}

TEST_F(SignInTest, AnSmsCodeSignsInOnceAndWrongGuessesSpendIt)
{
    const auto smsBody = [](const QString &code) {
        return Json{{"auth_request_id", "r"}, {"login_type", "sms"}, {"phone_country_code", "+86"}, {"phone", "13800000001"},
            {"sms_code", json::utf8(code)}};
    };
    post(QStringLiteral("/api/v1/auth/sms-codes"), Json{{"phone", "13800000001"}, {"scene", "sign_in"}});
    const QString code = inbox.code(QStringLiteral("13800000001"), QStringLiteral("sign_in"));
    ASSERT_EQ(code.size(), 6);
    // A code of the wrong shape is refused before it is compared.
    EXPECT_EQ(post(QStringLiteral("/api/v1/auth/sessions"), smsBody(QStringLiteral("12345"))).code(), 40001);
    const Answer first = post(QStringLiteral("/api/v1/auth/sessions"), smsBody(code));
    EXPECT_EQ(first.data()["authentication_status"], "authenticated");
    EXPECT_EQ(first.data()["user"]["id"], "10001");
    // The same code a second time is refused, so a successful sign-in spends it.
    EXPECT_EQ(post(QStringLiteral("/api/v1/auth/sessions"), smsBody(code)).code(), 40005);

    // Five wrong guesses spend a fresh code: the right one no longer works.
    post(QStringLiteral("/api/v1/auth/sms-codes"), Json{{"phone", "13800000003"}, {"scene", "sign_in"}});
    const QString other = inbox.code(QStringLiteral("13800000003"), QStringLiteral("sign_in"));
    Json guess = smsBody(other);
    guess["phone"] = "13800000003";
    for (int i = 0; i < 5; ++i) {
        // Adds 1 to 5 to the real code modulo 1000000, so a guess never equals it, and pads to six
        // digits so that it passes the shape check. For 999998 the guesses are 999999, 000000,
        // 000001, 000002 and 000003.
        guess["sms_code"] = json::utf8(QStringLiteral("%1").arg((other.toInt() + 1 + i) % 1000000, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(post(QStringLiteral("/api/v1/auth/sessions"), guess).code(), 40005);
    }
    guess["sms_code"] = json::utf8(other);
    // The right code now gets the same answer as a wrong one, so the caller can't tell that it had
    // guessed correctly.
    EXPECT_EQ(post(QStringLiteral("/api/v1/auth/sessions"), guess).code(), 40005);
}

TEST_F(SignInTest, AnSmsCodeOfANewPhoneLeadsToPasswordSetupAndANewAccount)
{
    post(QStringLiteral("/api/v1/auth/sms-codes"), Json{{"phone", "13900000001"}, {"scene", "sign_in"}});
    const Answer proven = post(QStringLiteral("/api/v1/auth/sessions"),
        Json{{"auth_request_id", "r"}, {"login_type", "sms"}, {"phone", "13900000001"},
            {"sms_code", json::utf8(inbox.code(QStringLiteral("13900000001"), QStringLiteral("sign_in")))}});
    ASSERT_EQ(proven.status, 200);
    EXPECT_EQ(proven.data()["authentication_status"], "password_setup_required");
    // Proving the phone alone gives no session: the access token must be absent until a password
    // is set.
    EXPECT_FALSE(proven.data().contains("access_token"));
    const std::string token = proven.data()["password_setup_token"];
    EXPECT_FALSE(token.empty());
    EXPECT_TRUE(times::parseIso(json::text(proven.data()["password_setup_expires_at"])).has_value());

    const auto setup = [&](const std::string &setupToken, const char *password) {
        return post(QStringLiteral("/api/v1/auth/password-setups"),
            Json{{"auth_request_id", "s"}, {"password_setup_token", setupToken}, {"password", password}});
    };
    // The first password has a letter and a digit but only six characters, the second is long
    // enough but has no digit. The same token works right after, so a refused password must not
    // spend it.
    EXPECT_EQ(setup(token, "short1").code(), 40001);
    EXPECT_EQ(setup(token, "onlyletters").code(), 40001);
    const Answer session = setup(token, "newpass123");
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(session.data()["next_step"], "complete_profile");
    EXPECT_EQ(session.data()["user"]["phone_masked"], "139****0001");
    // The token is spent, and so is one that never was.
    EXPECT_EQ(setup(token, "newpass123").code(), 40004);
    EXPECT_EQ(setup("made-up", "newpass123").code(), 40004);
    // The new account signs in with its password.
    EXPECT_EQ(signIn(harness, "13900000001", "newpass123")["user"]["id"], session.data()["user"]["id"]);
}

} // namespace
