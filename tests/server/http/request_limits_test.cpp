#include "http/api_router.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using servertest::PlatformHarness;

namespace {

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

class PlatformRequestLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.platform().router().add("POST", QStringLiteral("/api/v1/test/number"), [](ApiRequest &request) {
            return ApiReply::ok(Json{{"n", request.requireInteger("n")}});
        }, {RouteAccess::Anyone});
    }

    PlatformHarness harness;
};

TEST_F(PlatformRequestLimitsTest, DocumentsNestedPastTheLimitAreRefusedAndTheServerLives)
{
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth)).has_value());
    EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1)).has_value());
    EXPECT_FALSE(json::parse("{\"a\":" + nested(json::kMaxDepth) + "}").has_value());

    // A sign-in copies its body, one call per level: this one used to take the server down, with no token.
    const QByteArray deep = nested(30000);
    const auto signIn = harness.callRaw("POST", QStringLiteral("/api/v1/auth/sessions"),
        R"({"login_type":"password","phone":)" + deep + "}", "application/json");
    EXPECT_EQ(signIn.status, 400);
    EXPECT_EQ(signIn.code(), 40001);
    EXPECT_EQ(harness.callRaw("GET", QStringLiteral("/health"), deep, "application/json").status, 200);
    const auto refused = harness.callRaw("POST", QStringLiteral("/api/v1/test/number"), deep, "application/json");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.code(), 40001);
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/test/number"), Json{{"n", 3}}).data()["n"], 3);
}

TEST_F(PlatformRequestLimitsTest, IntegersOutsideSixtyFourBitsAreRefusedNotWrapped)
{
    struct Case {
        const char *body;
        std::optional<qint64> read;
    };
    const QList<Case> cases{
        {R"({"n":9223372036854775807})", std::numeric_limits<qint64>::max()},
        {R"({"n":-9223372036854775808})", std::numeric_limits<qint64>::min()},
        {R"({"n":4.0})", 4},
        {R"({"n":"-12"})", -12},
        {R"({"n":9223372036854775808})", std::nullopt},
        {R"({"n":18446744073709551615})", std::nullopt},
        {R"({"n":18446744073709551616})", std::nullopt},
        {R"({"n":9.3e18})", std::nullopt},
        {R"({"n":-1e300})", std::nullopt},
        {R"({"n":1e400})", std::nullopt},
        {R"({"n":"99999999999999999999"})", std::nullopt},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.body);
        const auto answer = harness.callRaw("POST", QStringLiteral("/api/v1/test/number"), item.body, "application/json");
        if (item.read) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(json::integer(answer.data(), "n"), item.read);
        } else {
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(answer.code(), 40001);
        }
    }
}

} // namespace
