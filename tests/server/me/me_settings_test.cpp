/*
 * Covers account settings outside the profile: privacy and contact discovery, the option catalogs,
 * and the cancellation of the account. Settings are written, read back and compared with a second
 * account, and a refused value has to leave the earlier one in place. The cancellation test holds
 * one session token throughout and watches it go from accepted to refused.
 */
#include "auth/account_test_support.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class MeSettingsTest : public ::testing::Test {
protected:
    // Asks the harness for a token at each call, so a test that follows one particular session has
    // to hold its own token.
    Answer call(const QByteArray &method, const char *path, const Json &body = nullptr, qint64 userId = 10001)
    {
        return harness.call(method, QString::fromLatin1(path), body, harness.tokenFor(userId));
    }

    PlatformHarness harness;
};

TEST_F(MeSettingsTest, PostVisibilityAndContactDiscoveryAreKeptPerAccount)
{
    EXPECT_EQ(call("GET", "/api/v1/me/privacy-settings").data()["post_visibility"], "public");
    EXPECT_EQ(call("PUT", "/api/v1/me/privacy-settings", Json { { "post_visibility", "friends" } }).data()["post_visibility"], "friends");
    EXPECT_EQ(call("PUT", "/api/v1/me/privacy-settings", Json { { "post_visibility", "everyone" } }).status, 400);
    // Still friends after the refused value, while the next line shows that the other account
    // keeps the default.
    EXPECT_EQ(call("GET", "/api/v1/me/privacy-settings").data()["post_visibility"], "friends");
    EXPECT_EQ(call("GET", "/api/v1/me/privacy-settings", nullptr, 10002).data()["post_visibility"], "public");

    const Json before = call("GET", "/api/v1/me/contact-discovery-settings").data();
    EXPECT_EQ(before, (Json { { "discoverable", false }, { "notice_acknowledged", false }, { "required_notice_version", 1 } }));
    // Agreeing without naming the version of the notice is refused; the request below differs only
    // in adding the required version 1.
    EXPECT_EQ(call("POST", "/api/v1/me/contact-discovery-settings/acknowledgements", Json { { "discoverable", true } }).status, 400);
    const Json after = call("POST", "/api/v1/me/contact-discovery-settings/acknowledgements",
        Json { { "discoverable", true }, { "notice_version", 1 } })
                           .data();
    EXPECT_EQ(after["discoverable"], true);
    EXPECT_EQ(after["notice_acknowledged"], true);
}

TEST_F(MeSettingsTest, TheCatalogsListOccupationsAndARegionTree)
{
    const Json occupations = call("GET", "/api/v1/profile-options/occupations").data();
    ASSERT_TRUE(occupations.is_array());
    EXPECT_EQ(occupations[0]["code"], "student");
    const Json regions = call("GET", "/api/v1/profile-options/china-regions").data();
    ASSERT_TRUE(regions["provinces"].is_array());
    const Json &shanghai = regions["provinces"][0];
    EXPECT_EQ(shanghai["name"], "上海市");
    // The tree goes from province to city to district, so two steps through children lead to the
    // first district.
    EXPECT_EQ(shanghai["children"][0]["children"][0]["name"], "徐汇区");
    // A district is a leaf and leaves the key out altogether instead of giving an empty list.
    EXPECT_FALSE(shanghai["children"][0]["children"][0].contains("children"));
}

TEST_F(MeSettingsTest, ACancellationProvesThePasswordAndEndsEverySession)
{
    const QString session = harness.tokenFor(10001);
    // Uses the token taken before the cancellation, so the result tells whether that very session
    // still works.
    const auto me = [&] { return harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, session).status; };
    const Answer wrong = call("POST", "/api/v1/me/account-cancellations",
        Json { { "verification_method", "password" }, { "password", "nope" }, { "reason_code", "user_initiated" } });
    EXPECT_EQ(wrong.status, 400);
    // A wrong password must neither cancel the account nor end the session.
    EXPECT_EQ(me(), 200);
    const Answer done = call("POST", "/api/v1/me/account-cancellations",
        Json { { "verification_method", "password" }, { "password", "marovane123" }, { "reason_code", "user_initiated" } });
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    // The token that worked a moment ago is now refused, so the cancellation ended a session
    // opened before it.
    EXPECT_EQ(me(), 401);
    const Answer signIn = harness.call("POST", QStringLiteral("/api/v1/auth/sessions"),
        passwordSignInBody("13800000001"));
    EXPECT_NE(signIn.status, 200) << "the cancelled account no longer signs in";
}

} // namespace
