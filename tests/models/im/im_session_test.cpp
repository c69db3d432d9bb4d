/*
 * Checks how a chat login session is read from JSON and when it can be used. Reading does not fail
 * on bad input: numbers fall back to 0, texts to empty and the expiry to none, whatever the shape
 * of the JSON. Whether the result is good enough to log in with is left to a separate check on the
 * decoded session.
 */
#include "models/im/im_session.h"

#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

ImSession decodeImSession(const char *json)
{
    return ImSession::fromJson(JsonRead::parse(json));
}

TEST(ImSessionTest, DecodesEveryFieldThroughItsTextForm)
{
    // The types are swapped on purpose: the app id is given as text and the user id as a number.
    // The expiry at 08:00 with an offset of eight hours is midnight UTC.
    const ImSession session = decodeImSession(R"({"sdk_app_id": "1400000001", "im_user_id": 42, "user_sig": " sig ",
        "expires_at": "2024-01-01T08:00:00+08:00", "environment": "prod", "account_status": "active",
        "retry_after_seconds": 3})");
    EXPECT_EQ(session.sdkAppId, 1400000001);
    EXPECT_EQ(session.imUserId, QStringLiteral("42"));
    EXPECT_EQ(session.userSig, QStringLiteral(" sig ")); // nothing is trimmed
    ASSERT_TRUE(session.expiresAt.has_value());
    EXPECT_EQ(session.expiresAt->toIsoUtc(), QStringLiteral("2024-01-01T00:00:00.000Z"));
    EXPECT_EQ(session.environment, QStringLiteral("prod"));
    EXPECT_EQ(session.accountStatus, QStringLiteral("active"));
    EXPECT_EQ(session.retryAfterSeconds, 3);
}

TEST(ImSessionTest, UnreadableValuesFallBack)
{
    struct Case {
        const char *json;
        qint64 sdkAppId;
        qint64 retryAfterSeconds;
        bool hasExpiry;
    };
    // Whole numbers are read from a number or from its digits. A fraction is refused, and so is
    // 2.0, which gives 0 and not 2. The expiry must be a text with a real date, so a plain count
    // of seconds and 30 February both give none. A list in place of an object acts like an empty
    // object.
    const Case cases[] = {
        { R"({"sdk_app_id": 1400000001, "retry_after_seconds": "2", "expires_at": "2030-01-01T00:00:00Z"})",
            1400000001, 2, true },
        { R"({"sdk_app_id": "1400000001"})", 1400000001, 0, false },
        { R"({"sdk_app_id": "abc", "retry_after_seconds": "soon", "expires_at": "tomorrow"})", 0, 0, false },
        { R"({"sdk_app_id": 14.5, "retry_after_seconds": 2.0, "expires_at": 1704067200})", 0, 0, false },
        { R"({"sdk_app_id": null, "retry_after_seconds": null, "expires_at": null})", 0, 0, false },
        { R"({"expires_at": "2024-02-30T00:00:00Z"})", 0, 0, false },
        { R"({})", 0, 0, false },
        { R"([1, 2])", 0, 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const ImSession session = decodeImSession(c.json);
        EXPECT_EQ(session.sdkAppId, c.sdkAppId);
        EXPECT_EQ(session.retryAfterSeconds, c.retryAfterSeconds);
        EXPECT_EQ(session.expiresAt.has_value(), c.hasExpiry);
        // No row has a user id or an account status, so both must be empty texts.
        EXPECT_EQ(session.imUserId, QString());
        EXPECT_EQ(session.accountStatus, QString());
    }
}

TEST(ImSessionTest, UsableNeedsAnAppIdAUserAndASignature)
{
    struct Case {
        const char *json;
        bool usable;
    };
    // The app id must be above zero, so one that can't be read fails through its fallback of 0.
    // The account status is not considered: failed is still usable.
    const Case cases[] = {
        { R"({"sdk_app_id": 1, "im_user_id": "u", "user_sig": "s"})", true },
        { R"({"sdk_app_id": "1", "im_user_id": 7, "user_sig": "s", "account_status": "failed"})", true },
        { R"({"sdk_app_id": 0, "im_user_id": "u", "user_sig": "s"})", false },
        { R"({"sdk_app_id": -1, "im_user_id": "u", "user_sig": "s"})", false },
        { R"({"sdk_app_id": "x1", "im_user_id": "u", "user_sig": "s"})", false },
        { R"({"sdk_app_id": 1, "user_sig": "s"})", false },
        { R"({"sdk_app_id": 1, "im_user_id": "u", "user_sig": ""})", false },
        { R"({"sdk_app_id": 1, "im_user_id": "u", "user_sig": null})", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeImSession(c.json).isUsable(), c.usable);
    }
}

} // namespace
