/*
 * Checks the value types that describe a request: how RequestOptions builds its final URL and
 * keeps its extras, and how HttpHeaders looks up and replaces names. No client or server takes
 * part; the tests fill the objects and compare the encoded URL, the JSON text or the header
 * entries.
 */
#include "platform/http/http_headers.h"
#include "platform/http/request_options.h"

#include <gtest/gtest.h>

namespace {

// One row of the URL table. The name serves only to label a failure; expected holds the URL in its
// encoded form.
struct UriCase {
    const char *name;
    QString baseUrl;
    QString path;
    Json query;
    QByteArray expected;
};

TEST(RequestOptionsTest, ResolvesTheUrlAndEncodesQueryValues)
{
    const QString base = QStringLiteral("https://api.example.com/api/v1");
    // In "a+b&c=d e" the plus becomes %2B, the ampersand %26, the equals sign %3D and the space
    // %20. Left raw, the ampersand would start a new parameter and many servers would read the
    // plus as a space. A null value leaves the bare key without an equals sign, and "z" stays
    // ahead of "a" because parameters keep the order in which they were written.
    const QList<UriCase> cases = {
        { "relative path joined with one slash", base, QStringLiteral("/home"), Json::object(),
            "https://api.example.com/api/v1/home" },
        { "path without leading slash", base + u'/', QStringLiteral("home"), Json::object(),
            "https://api.example.com/api/v1/home" },
        { "absolute path used as it is", base, QStringLiteral("https://cdn.example.com/a"), Json::object(),
            "https://cdn.example.com/a" },
        { "plus, ampersand, equals and space", base, QStringLiteral("/s"), Json { { "q", "a+b&c=d e" } },
            "https://api.example.com/api/v1/s?q=a%2Bb%26c%3Dd%20e" },
        { "Chinese text and key", base, QStringLiteral("/s"), Json { { "关键词", "中文" } },
            "https://api.example.com/api/v1/s?%E5%85%B3%E9%94%AE%E8%AF%8D=%E4%B8%AD%E6%96%87" },
        { "numbers, booleans, null and order kept", base, QStringLiteral("/s"),
            Json { { "z", 3 }, { "a", 2.5 }, { "flag", true }, { "cursor", nullptr } },
            "https://api.example.com/api/v1/s?z=3&a=2.5&flag=true&cursor" },
        { "array repeats the key", base, QStringLiteral("/s"), Json { { "id", { 1, "x y" } } },
            "https://api.example.com/api/v1/s?id=1&id=x%20y" },
        { "object sent as JSON text", base, QStringLiteral("/s"), Json { { "f", { { "k", 1 } } } },
            "https://api.example.com/api/v1/s?f=%7B%22k%22%3A1%7D" },
        { "query in the path comes first", base, QStringLiteral("/s?page=2"), Json { { "q", "+" } },
            "https://api.example.com/api/v1/s?page=2&q=%2B" },
    };
    for (const auto &c : cases) {
        // Adds the row's name to failure messages, which would otherwise all point to the same
        // line of the loop.
        SCOPED_TRACE(c.name);
        RequestOptions options;
        options.baseUrl = c.baseUrl;
        options.path = c.path;
        options.queryParameters = c.query;
        // The encoded bytes are compared, since a decoded form of the URL could hide a missing
        // escape.
        EXPECT_EQ(options.uri().toEncoded(), c.expected);
    }
}

TEST(RequestOptionsTest, ExtraValuesReadSafely)
{
    RequestOptions options;
    EXPECT_FALSE(options.extraFlag("nuvo_anonymous_login"));
    options.extra = Json::array(); // not an object: reads as empty, writing repairs it
    EXPECT_TRUE(options.extraValue("x").is_null());
    options.setExtra("nuvo_anonymous_login", true);
    options.setExtra("nuvo_auth_identity", 7);
    EXPECT_TRUE(options.extraFlag("nuvo_anonymous_login"));
    EXPECT_FALSE(options.extraFlag("nuvo_auth_identity")); // only the boolean true counts
    // The text shows that the array was replaced by an object, that the 7 is still stored although
    // it does not count as a flag, and that keys keep the order in which they were set.
    EXPECT_EQ(
        options.withExtra("k", "v").extra.dump(), R"({"nuvo_anonymous_login":true,"nuvo_auth_identity":7,"k":"v"})");
}

TEST(HttpHeadersTest, NamesCompareWithoutCaseAndKeepTheirPlace)
{
    HttpHeaders headers { { QStringLiteral("Accept"), QStringLiteral("application/json") },
        { QStringLiteral("X-Platform"), QStringLiteral("windows") } };
    headers.add(QStringLiteral("x-platform"), QStringLiteral("duplicate"));
    // Whatever spelling was used before, one entry remains after set(). It keeps the old place at
    // index 1 but takes the new spelling and value, so the list ends as Accept, X-PLATFORM,
    // Authorization.
    headers.set(QStringLiteral("X-PLATFORM"), QStringLiteral("linux"));
    headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer t"));

    // An assertion, because reading entry 1 below needs a list of the right size.
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(headers.entries().at(1), HttpHeaders::Entry(QStringLiteral("X-PLATFORM"), QStringLiteral("linux")));
    EXPECT_EQ(headers.value(QStringLiteral("accept")), QStringLiteral("application/json"));
    headers.remove(QStringLiteral("AUTHORIZATION"));
    EXPECT_FALSE(headers.contains(QStringLiteral("authorization")));
    // A missing header gives std::nullopt, so it can be told apart from one with an empty value.
    EXPECT_EQ(headers.get(QStringLiteral("missing")), std::nullopt);
}

} // namespace
