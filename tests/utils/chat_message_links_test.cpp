#include "utils/chat_message_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(ChatWebUriTest, AcceptsAndRefuses)
{
    const struct {
        const char16_t *text;
        const char *expected; // the accepted address, or null when refused
    } cases[] = {
        { u"https://example.com/a?b=1#c", "https://example.com/a?b=1#c" },
        { u"http://example.com", "http://example.com" },
        { u"www.example.org/path", "https://www.example.org/path" },
        { u"WWW.Example.ORG/Path", "https://www.example.org/Path" }, // host in lower case, path as written
        { u"HTTPS://EXAMPLE.COM", "https://example.com" },
        { u"http://[::1]:8080/x", "http://[::1]:8080/x" }, // IPv6 literal with a port
        { u"https://[2001:db8::7]/", "https://[2001:db8::7]/" },
        { u"https://example.com:65535/", "https://example.com:65535/" },
        { u"https://a-b.example.com", "https://a-b.example.com" },
        { u"", nullptr },
        { u"ftp://example.com", nullptr },
        { u"mailto:someone@example.com", nullptr },
        { u"https://user@example.com", nullptr },
        { u"https://user:pass@example.com/", nullptr },
        { u"https://-bad.example.com", nullptr },
        { u"https://bad-.example.com", nullptr },
        { u"https://example..com", nullptr },
        { u"https://example.com.", nullptr },
        { u"https://example.com:0/", nullptr },
        { u"https://example.com:65536/", nullptr },
        { u"https:///path", nullptr },
        { u"https:example.com", nullptr },
        { u"https://exa\u200Bmple.com", nullptr }, // a zero-width space looks like nothing
        { u"https://example.com/\u202Eevil", nullptr },
        { u"https://example.com/\u2066x", nullptr },
        { u"https://example.com/a b", nullptr },
        { u"https://example.com/a\u3000b", nullptr },
        { u"https://example.com/\tx", nullptr },
        { u"https://example.com/\u0085", nullptr },
        { u"https://example.com/\u009F", nullptr },
        { u"https://example.com\\@evil.com", nullptr },
        { u"https://[zz::1]/", nullptr },
        { u"www.", nullptr },
    };
    for (const auto &c : cases) {
        const QString text = u16(c.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<QUrl> uri = chatWebUri(text);
        if (!c.expected) {
            EXPECT_FALSE(uri.has_value()) << uri->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(uri.has_value());
        EXPECT_EQ(uri->toString(QUrl::FullyEncoded).toStdString(), c.expected);
    }
}

struct ExpectedLink {
    qint64 start;
    std::u16string text;
};

TEST(ParseChatMessageLinksTest, FindsLinksAsWritten)
{
    const struct {
        const char *name;
        const char16_t *text;
        std::vector<ExpectedLink> links;
    } cases[] = {
        { "alone", u"https://example.com", { { 0, u"https://example.com" } } },
        { "two in a sentence", u"see https://a.com and www.b.org/x now",
            { { 4, u"https://a.com" }, { 22, u"www.b.org/x" } } },
        { "Chinese full stop ends the link", u"看https://example.com/a。好", { { 1, u"https://example.com/a" } } },
        { "Chinese comma and brackets", u"【https://example.com/a】，（www.b.com）", { { 1, u"https://example.com/a" },
                                                                                  { 25, u"www.b.com" } } },
        { "Chinese characters after a link stay in it", u"https://example.com/路径 后", { { 0, u"https://example.com/路径" } } },
        { "ASCII full stop is cut", u"go to https://example.com/a.", { { 6, u"https://example.com/a" } } },
        { "a question mark keeps the marks before it", u"https://example.com/a!?", { { 0, u"https://example.com/a!?" } } },
        { "marks are cut one by one", u"https://example.com/a.,;:! x", { { 0, u"https://example.com/a" } } },
        { "a query keeps the full stop", u"https://example.com/a?b=1.", { { 0, u"https://example.com/a?b=1." } } },
        { "a fragment keeps the full stop", u"https://example.com/#top.", { { 0, u"https://example.com/#top." } } },
        { "enclosing parenthesis cut, inner pair kept", u"(https://en.example.org/wiki/A_(b))",
            { { 1, u"https://en.example.org/wiki/A_(b)" } } },
        { "unbalanced square and curly brackets", u"[https://a.com/x] {https://b.com/y}",
            { { 1, u"https://a.com/x" }, { 19, u"https://b.com/y" } } },
        { "a query still loses unbalanced brackets", u"(https://a.com/?q=1)", { { 1, u"https://a.com/?q=1" } } },
        { "bracket then full stop", u"(see https://a.com/x).", { { 5, u"https://a.com/x" } } },
        { "quotes and angle brackets end it", u"\"https://a.com/x\" <https://b.com>",
            { { 1, u"https://a.com/x" }, { 19, u"https://b.com" } } },
        { "capital WWW", u"WWW.EXAMPLE.COM/Docs", { { 0, u"WWW.EXAMPLE.COM/Docs" } } },
        { "after a letter", u"xhttps://a.com", {} },
        { "after a digit", u"1www.a.com", {} },
        { "after an underscore", u"_https://a.com", {} },
        { "after an at sign", u"me@www.a.com", {} },
        { "after a slash", u"/https://a.com", {} },
        { "after a colon", u"url:https://a.com", {} },
        { "after a dot", u".www.a.com", {} },
        { "after a Chinese character", u"网址www.a.com", { { 2, u"www.a.com" } } },
        { "after a line break", u"a\nhttps://a.com", { { 2, u"https://a.com" } } },
        { "a refused link stays text", u"https://user@a.com and https://-x.com", {} },
        { "a port", u"http://a.com:8080/x", { { 0, u"http://a.com:8080/x" } } },
        { "an IPv6 host", u"访问 http://[::1]:8080/ok", { { 3, u"http://[::1]:8080/ok" } } },
        { "a zero-width space splits nothing but refuses the link", u"https://exa\u200Bmple.com", {} },
        { "a control character inside refuses the link", u"https://a.com/\u0001x", {} },
        { "only the prefix", u"https:// www.", {} },
        { "emoji before: offsets in UTF-16 units", u"😀😀 https://a.com/😀 x", { { 5, u"https://a.com/😀" } } },
        { "a lone surrogate before the link", u"\xD800 https://a.com", { { 2, u"https://a.com" } } },
        { "ideographic space ends the link", u"https://a.com/x\u3000y", { { 0, u"https://a.com/x" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = u16(c.text);
        const QList<ChatMessageLink> links = parseChatMessageLinks(text);
        ASSERT_EQ(links.size(), qsizetype(c.links.size()));
        for (qsizetype i = 0; i < links.size(); ++i) {
            const ExpectedLink &expected = c.links[size_t(i)];
            const QString expectedText = QString::fromStdU16String(expected.text);
            EXPECT_EQ(links[i].start, expected.start);
            EXPECT_EQ(links[i].text, expectedText);
            EXPECT_EQ(links[i].end, links[i].start + expectedText.size());
            EXPECT_EQ(text.mid(links[i].start, links[i].end - links[i].start), expectedText);
            EXPECT_EQ(std::optional(links[i].uri), chatWebUri(expectedText));
        }
    }
}

TEST(ParseChatMessageLinksTest, WwwLinksAreSecureAddresses)
{
    const QList<ChatMessageLink> links = parseChatMessageLinks(QStringLiteral("WWW.Example.com/A"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].uri.scheme(), QStringLiteral("https"));
    EXPECT_EQ(links[0].uri.host(), QStringLiteral("www.example.com"));
    EXPECT_EQ(links[0].text, QStringLiteral("WWW.Example.com/A"));
}

TEST(ChatWebOriginTest, WritesOriginsAsBrowsersDo)
{
    const struct {
        const char *address;
        const char *origin;
    } cases[] = {
        { "https://Example.com/a?b#c", "https://example.com" },
        { "https://example.com:443/", "https://example.com" },
        { "https://example.com:8443/", "https://example.com:8443" },
        { "http://example.com:80", "http://example.com" },
        { "http://[::1]:8080/", "http://[::1]:8080" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(chatWebOrigin(QUrl(QString::fromLatin1(c.address))).toStdString(), c.origin);
    }
}

} // namespace
