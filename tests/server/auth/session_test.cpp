/*
 * Exercises the life of a session: refresh, sign-out, password change, SMS reset and the chat
 * login tied to it. Most tests sign in over HTTP, keep the returned token pair and then probe it
 * with /me or a refresh to see whether it still works. Two error codes recur: 40101 for a replaced
 * or absent access token and 40102 for a session or refresh token that is no longer accepted. The
 * chat test also opens sockets to the same server.
 */
#include "auth/account_test_support.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "store/session_token_store.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class SessionTest : public ::testing::Test {
protected:
    // The token is taken as Json so that a test can send null or an invented value as well as a
    // real one.
    Answer refresh(const Json &token, const char *requestId)
    {
        return harness.call("POST", QStringLiteral("/api/v1/auth/token/refresh"),
            Json{{"refresh_request_id", requestId}, {"refresh_token", token}});
    }
    int meStatus(const QString &token) { return harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, token).status; }

    // Comes before the harness so that the code sink outlives the server.
    SmsInbox inbox;
    PlatformHarness harness;
};

TEST_F(SessionTest, ARefreshIsRepeatableByItsRequestIdAndSpendsTheOldToken)
{
    const Json session = signIn(harness, "13800000001");
    const Answer first = refresh(session["refresh_token"], "rid-1");
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const Json &pair = first.data();
    EXPECT_NE(pair["access_token"], session["access_token"]);
    EXPECT_NE(pair["refresh_token"], session["refresh_token"]);
    // This account has its profile done, so a refresh points it to the home page and not to
    // onboarding.
    EXPECT_EQ(pair["next_step"], "entry_home");
    EXPECT_EQ(pair["user"]["id"], "10001");
    EXPECT_EQ(meStatus(json::text(pair["access_token"])), 200);

    // The same request again (its answer was lost) gets the same pair; any other use of the old token is refused.
    const Answer replay = refresh(session["refresh_token"], "rid-1");
    EXPECT_EQ(replay.data()["access_token"], pair["access_token"]);
    EXPECT_EQ(replay.data()["refresh_token"], pair["refresh_token"]);
    // The first pair repeats the spent token under a new request id, and the second is a token
    // that was never issued. Both get the same refusal.
    for (const auto &[token, requestId] :
        {std::pair{session["refresh_token"], "rid-2"}, std::pair{Json("made-up"), "rid-3"}}) {
        SCOPED_TRACE(requestId);
        const Answer refused = refresh(token, requestId);
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(refused.code(), 40102);
    }
    // The replaced access token reads as expired, which the client answers with a refresh.
    const Answer old = harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, accessTokenOf(session));
    EXPECT_EQ(old.status, 401);
    EXPECT_EQ(old.code(), 40101);
    // A null token is a malformed request and gets the code for invalid input, not the one for a
    // refused token.
    EXPECT_EQ(refresh(nullptr, "rid-4").code(), 40001);

    // Once the replayed pair was refreshed in its turn, the old request gets nothing: never a spent pair.
    ASSERT_EQ(refresh(pair["refresh_token"], "rid-5").status, 200);
    // The same request id was answered with a pair earlier. That pair has been spent by rid-5, so
    // replaying it would hand out dead tokens.
    const Answer stale = refresh(session["refresh_token"], "rid-1");
    EXPECT_EQ(stale.status, 401);
    EXPECT_EQ(stale.code(), 40102);
}

TEST_F(SessionTest, SigningOutEndsOnlyTheCallingSession)
{
    // Two sign-ins with one phone give two independent sessions, so ending the second must leave
    // the first working.
    const Json phone = signIn(harness, "13800000001");
    const Json desktop = signIn(harness, "13800000001");
    const Answer out = harness.call("DELETE", QStringLiteral("/api/v1/me/sessions/current"), nullptr, accessTokenOf(desktop));
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.code(), 0);
    // A signed-out access token gets 40102, unlike a refreshed one with 40101, because no refresh
    // can bring this session back. The next line confirms it.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, accessTokenOf(desktop)).code(), 40102);
    EXPECT_EQ(refresh(desktop["refresh_token"], "after-sign-out").code(), 40102);
    EXPECT_EQ(meStatus(accessTokenOf(phone)), 200);
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v1/me/sessions/current")).code(), 40101);
}

TEST_F(SessionTest, AChangedPasswordEndsEverySessionOfTheAccount)
{
    const Json session = signIn(harness, "13800000002");
    const Json other = signIn(harness, "13800000002");
    // Each attempt runs on the first session, so the refusals also show that a failed change does
    // not end it.
    const auto change = [&](const char *oldPassword, const char *newPassword) {
        return harness.call("PUT", QStringLiteral("/api/v1/me/password"),
            Json{{"verification_method", "password"}, {"old_password", oldPassword}, {"new_password", newPassword}},
            accessTokenOf(session));
    };
    // The three refusals are a wrong old password, a new one that is too weak and a new one equal
    // to the old.
    EXPECT_EQ(change("wrongpass1", "changed123").code(), 40009);
    EXPECT_EQ(change(kSamplePassword, "short").code(), 40001);
    EXPECT_EQ(change(kSamplePassword, kSamplePassword).code(), 40001);
    EXPECT_EQ(meStatus(accessTokenOf(session)), 200);

    EXPECT_EQ(change(kSamplePassword, "changed123").code(), 0);
    // The session that asked for the change is ended too, so the user has to sign in again
    // everywhere.
    EXPECT_EQ(meStatus(accessTokenOf(session)), 401);
    EXPECT_EQ(meStatus(accessTokenOf(other)), 401);
    EXPECT_EQ(refresh(other["refresh_token"], "after-change").code(), 40102);
    // The old password no longer signs in, which shows as null data.
    EXPECT_EQ(signIn(harness, "13800000002"), nullptr);
    EXPECT_EQ(signIn(harness, "13800000002", "changed123")["user"]["id"], "10002");
}

TEST_F(SessionTest, APasswordResetBySmsSignsEveryDeviceOut)
{
    const Json session = signIn(harness, "13800000003");
    const auto reset = [&](const QString &code, const char *password) {
        return harness.call("POST", QStringLiteral("/api/v1/auth/password-resets"),
            Json{{"phone_country_code", "+86"}, {"phone", "13800000003"}, {"sms_code", json::utf8(code)},
                {"new_password", password}});
    };
    // No code has been requested for this phone yet, so a guess is refused like a wrong code.
    EXPECT_EQ(reset(QStringLiteral("000000"), "reset1234").code(), 40005);
    harness.call("POST", QStringLiteral("/api/v1/auth/sms-codes"), Json{{"phone", "13800000003"}, {"scene", "password_reset"}});
    const QString code = inbox.code(QStringLiteral("13800000003"), QStringLiteral("password_reset"));
    // The weak password is refused without using up the code, which the next line still redeems.
    EXPECT_EQ(reset(code, "weak").code(), 40001);
    EXPECT_EQ(reset(code, "reset1234").code(), 0);
    EXPECT_EQ(meStatus(accessTokenOf(session)), 401);
    EXPECT_EQ(signIn(harness, "13800000003", "reset1234")["user"]["id"], "10003");
    // A code works once: the same one is refused after the successful reset, even with an
    // acceptable password.
    EXPECT_EQ(reset(code, "again1234").code(), 40005);
}

TEST_F(SessionTest, OutsideAccountsAreNotOffered)
{
    const QString token = harness.tokenFor(10001);
    const Answer bind = harness.call("POST", QStringLiteral("/api/v1/me/auth-providers"),
        Json{{"provider", "weixin"}, {"provider_credential", "{\"authorization_code\":\"x\"}"}}, token);
    // Both ways in, binding from a signed-in account and binding a phone without a token, end in
    // the same refusal.
    EXPECT_EQ(bind.code(), 40010);
    EXPECT_EQ(json::string(bind.envelope, "message"), QStringLiteral("该登录方式尚未完成配置"));
    EXPECT_EQ(harness
                  .call("POST", QStringLiteral("/api/v1/auth/provider-phone-bindings"),
                      Json{{"auth_request_id", "r"}, {"state_token", "s"}, {"phone", "13900000001"}, {"sms_code", "123456"},
                          {"password", "newpass123"}})
                  .code(),
        40010);
}

// Signing out ends the chat login it was given: the open socket is logged out and the signature stops logging in,
// while the user's other sessions keep theirs. Signing in again gets a signature that logs in.
TEST_F(SessionTest, SignOutEndsTheChatLoginOfTheSession)
{
    // Falls back to an empty signature when the answer has none, so a failed request shows up as a
    // refused login later.
    const auto ticketOf = [this](const QString &token) {
        return json::string(harness.call("POST", QStringLiteral("/api/v1/im/session"), nullptr, token).data(), "user_sig")
            .value_or(QString());
    };
    // Answers the chat code of the login, where 0 is success. The user id is fixed to u10001, so
    // the signatures must come from sessions of account 10001.
    const auto login = [](ChatTestSocket &socket, const QString &sig) {
        return chatCodeOf(socket.call(QStringLiteral("login"),
            Json{{"user_id", "u10001"}, {"user_sig", json::utf8(sig)}, {"sdk_app_id", 1400000001}}));
    };
    const QString token = accessTokenOf(signIn(harness, "13800000001"));
    const QString otherToken = accessTokenOf(signIn(harness, "13800000001"));
    const QString sig = ticketOf(token);
    // Both signatures are fetched before the sign-out, so the later checks compare old tickets and
    // not fresh ones.
    const QString otherSig = ticketOf(otherToken);
    ChatTestSocket socket(harness.origin());
    ASSERT_EQ(login(socket, sig), 0);
    // Shows that the call works while logged in, so the 6014 after the sign-out can be put down to
    // the lost login.
    ASSERT_EQ(chatCodeOf(socket.call(QStringLiteral("getTotalUnreadMessageCount"))), 0);

    ASSERT_EQ(harness.call("DELETE", QStringLiteral("/api/v1/me/sessions/current"), nullptr, token).status, 200);
    EXPECT_EQ(chatCodeOf(socket.call(QStringLiteral("getTotalUnreadMessageCount"))), 6014);
    // Just the login is ended. The connection stays up, and the same socket logs in again further
    // down.
    EXPECT_TRUE(socket.isOpen());
    EXPECT_EQ(login(socket, sig), 70003);

    // The other session's signature, issued before the sign-out, must still be accepted.
    ChatTestSocket other(harness.origin());
    EXPECT_EQ(login(other, otherSig), 0);
    const QString again = ticketOf(accessTokenOf(signIn(harness, "13800000001")));
    EXPECT_EQ(login(socket, again), 0);

    // Ending every session of the user (a password change) ends every login of theirs.
    harness.platform().context().sessions.revokeAllOf(10001);
    // Revoked directly on the server's session store, without a request, and the open socket loses
    // its login all the same.
    EXPECT_EQ(chatCodeOf(socket.call(QStringLiteral("getTotalUnreadMessageCount"))), 6014);
    EXPECT_EQ(login(other, otherSig), 70003);
    // Even the newest signature, issued after the earlier sign-out, is refused once its session is
    // revoked.
    EXPECT_EQ(login(other, again), 70003);
}

} // namespace
