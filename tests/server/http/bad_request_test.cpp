/*
 * Sends the platform broken bodies and media paths that try to climb out of their folder, and
 * checks that each is refused with a fixed status. Each test also makes a request that succeeds,
 * so the refusals can't come from a route or folder that answers nothing.
 */
#include "http/api_router.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::PlatformHarness;

namespace {

// Malformed requests get the API's error envelope; the server keeps answering afterwards.
TEST(PlatformBadRequestTest, MalformedBodiesAreRefusedWithTheEnvelope)
{
    PlatformHarness harness;
    harness.platform().router().add("POST", QStringLiteral("/api/v1/test/echo"), [](ApiRequest &request) {
        Json data = Json::object();
        data["n"] = request.requireInteger("n");
        data["flag"] = request.optionalBool("flag").value_or(false);
        return ApiReply::ok(data);
    }, {RouteAccess::Anyone});

    struct Case {
        const char *name;
        QByteArray body;
        QByteArray contentType;
    };
    // The binary body is given its length, 3, because its first byte is zero and would otherwise
    // end the string there.
    const QList<Case> cases{
        {"not json", "{nope", "application/json"},
        {"array", "[1,2]", "application/json"},
        {"empty", "", "application/json"},
        {"missing field", "{}", "application/json"},
        {"wrong type", R"({"n":"x"})", "application/json"},
        {"fractional", R"({"n":1.5})", "application/json"},
        {"bad flag", R"({"n":1,"flag":"maybe"})", "application/json"},
        {"binary", QByteArray("\x00\xff\xfe", 3), "application/octet-stream"},
        {"truncated form", "--x\r\nContent-Disposition: form-data; name=a", "multipart/form-data; boundary=x"},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const auto answer = harness.callRaw("POST", QStringLiteral("/api/v1/test/echo"), item.body, item.contentType);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.code(), 40001);
        EXPECT_TRUE(answer.envelope["message"].is_string());
    }
    // Text "7" is read as 7 and the number 1 as true, so "x" and "maybe" above fail for their
    // content, not for being text.
    EXPECT_EQ(harness.callRaw("POST", QStringLiteral("/api/v1/test/echo"), R"({"n":"7","flag":1})", "application/json").data(),
        (Json{{"n", 7}, {"flag", true}}));
}

TEST(PlatformBadRequestTest, MediaPathsStayInsideTheMediaFolder)
{
    PlatformHarness harness;
    EXPECT_EQ(harness.call("GET", QStringLiteral("/media/sample/avatar-10001.png")).status, 200);
    // %2F is a slash, %2e a dot and %00 a zero byte; cut at that byte, the last path would name
    // the picture that was just served.
    for (const char *path : {"/media/../platform.sqlite", "/media/sample/..%2F..%2Fplatform.sqlite", "/media/%2e%2e/x.png",
             "/media/sample/avatar-10001.png%00.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(harness.call("GET", QString::fromLatin1(path)).status, 404);
    }
}

} // namespace
