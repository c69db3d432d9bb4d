/*
 * Checks how imConnectionAccountKey derives a key from the access token's payload. A usable
 * subject gives "sub:" plus the subject, an unreadable payload or an unusable subject falls back
 * to "token:" plus the whole token, and some inputs give no key at all.
 */
#include "services/im/im_connection_account_key.h"

#include "platform/session/session_state.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// Unpadded base64url is the JWT segment encoding. The header and signature are plain letters, as
// the key depends on the payload alone.
QString tokenWithPayload(const QByteArray &payload)
{
    return QStringLiteral("h.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".s");
}

TEST(ImConnectionAccountKeyTest, TellsAccountsApartByTheTokenSubject)
{
    struct Case {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> key;
    };
    // These tokens are named because their expected fallback key repeats the whole token.
    const QString notJson = tokenWithPayload("not json");
    const QString noSubject = tokenWithPayload(R"({"iat":1})");
    const QString blankSubject = tokenWithPayload(R"({"sub":"  "})");
    // '@' lies outside the base64 alphabets, so decoding fails before any JSON is parsed.
    const QString badBase64 = QStringLiteral("h.@@@.s");
    // The text " 42 " and the number 42 must give the same key, sub:42. Valid JSON that is no
    // object gives no key, unlike text that is not JSON.
    const Case cases[] = {
        { "no token", std::nullopt, std::nullopt },
        { "empty token", QString(), std::nullopt },
        { "two segments", QStringLiteral("a.b"), std::nullopt },
        { "text subject, trimmed", tokenWithPayload(R"({"sub":" 42 "})"), QStringLiteral("sub:42") },
        { "numeric subject", tokenWithPayload(R"({"sub":42})"), QStringLiteral("sub:42") },
        { "payload not an object", tokenWithPayload("[1]"), std::nullopt },
        { "payload not JSON", notJson, QStringLiteral("token:") + notJson },
        { "not base64", badBase64, QStringLiteral("token:") + badBase64 },
        { "no subject", noSubject, QStringLiteral("token:") + noSubject },
        { "blank subject", blankSubject, QStringLiteral("token:") + blankSubject },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionState state;
        state.accessToken = c.token;
        EXPECT_EQ(imConnectionAccountKey(state), c.key);
    }
    EXPECT_EQ(imConnectionAccountKey(std::nullopt), std::nullopt);
}

} // namespace
