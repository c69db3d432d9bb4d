/*
 * Compares the output of isolatedLegalHtml with exact expected strings. A table of cases covers
 * the link rule: an href that starts with "#" stays and other quoted ones are cut out. Separate
 * tests cover the policy that is put into the head and the directives it has to contain.
 */
#include "components/legal/legal_html_isolation.h"

#include <gtest/gtest.h>

namespace {

// Ends after the meta tag, without closing the head, because only the opening tag is replaced. The
// policy text comes from the constant itself, so the expected strings follow it when it changes.
const QString kPolicyHead = QStringLiteral("<head><meta http-equiv=\"Content-Security-Policy\" content=\"")
    + QString::fromUtf8(kLegalContentSecurityPolicy) + QStringLiteral("\">");

// The name becomes part of the test's name, so it has to be unique within the table and made of
// ASCII letters, digits or underscores.
struct IsolationCase {
    const char *name;
    const char *input;
    const char *expected;
};

class LegalHtmlIsolationTest : public ::testing::TestWithParam<IsolationCase> {
};

TEST_P(LegalHtmlIsolationTest, RemovesOutboundLinksAndKeepsAnchors)
{
    const IsolationCase c = GetParam();
    EXPECT_EQ(isolatedLegalHtml(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

// Only the attribute is cut, not the space in front of it. That is why the results read "<a >",
// and why two spaces remain when a title follows.
INSTANTIATE_TEST_SUITE_P(Links, LegalHtmlIsolationTest,
    ::testing::Values(IsolationCase { "anchorKept", R"(<a href="#s2">第二条</a>)", R"(<a href="#s2">第二条</a>)" },
        IsolationCase { "webLinkRemoved", R"(<a href="https://evil.example/x">x</a>)", R"(<a >x</a>)" },
        IsolationCase { "mailRemoved", R"(<a href="mailto:a@b.example">m</a>)", R"(<a >m</a>)" },
        IsolationCase { "upperCaseName", R"(<a HREF="https://x.example">x</a>)", R"(<a >x</a>)" },
        IsolationCase { "singleQuotes", R"(<a href='javascript:alert(1)'>x</a>)", R"(<a >x</a>)" },
        IsolationCase { "spacesAroundEquals", "<a href \t= \"//cdn.example/a\">x</a>", R"(<a >x</a>)" },
        IsolationCase { "shortestValue", R"(<a href="a" title="b">x</a>)", R"(<a  title="b">x</a>)" },
        IsolationCase { "otherQuoteInside", R"(<a href="it's">x</a>)", R"(<a >x</a>)" },
        IsolationCase { "linkTagToo", R"(<link rel="stylesheet" href="https://x.example/a.css">)",
            R"(<link rel="stylesheet" >)" },
        IsolationCase { "everyMatch", R"(<a href="#a">1</a><a href="http://b">2</a><a href="#c">3</a>)",
            R"(<a href="#a">1</a><a >2</a><a href="#c">3</a>)" },
        // A value may not run over a line break; such a text is left as it is.
        IsolationCase { "valueAcrossLines", "<a href=\"https://x\n\">x</a>", "<a href=\"https://x\n\">x</a>" },
        IsolationCase { "unquotedValueStays", "<a href=https://x>x</a>", "<a href=https://x>x</a>" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LegalHtmlIsolation, ReplacesTheFirstHeadTagWithThePolicy)
{
    // The whole opening tag is replaced, so its attributes lang and data-x are lost. The match
    // ignores case, as the next check shows, and the closing tag keeps its spelling.
    EXPECT_EQ(isolatedLegalHtml(QStringLiteral("<html><head lang=\"zh\" data-x='1'><title>t</title></head></html>")),
        QStringLiteral("<html>") + kPolicyHead + QStringLiteral("<title>t</title></head></html>"));
    EXPECT_EQ(isolatedLegalHtml(QStringLiteral("<HEAD><style>p{color:red}</style></HEAD>")),
        kPolicyHead + QStringLiteral("<style>p{color:red}</style></HEAD>"));
    // Only the first opening tag.
    EXPECT_EQ(isolatedLegalHtml(QStringLiteral("<head></head><head>")), kPolicyHead + QStringLiteral("</head><head>"));
}

// Links are still removed when there is no head, so the two steps do not depend on each other.
TEST(LegalHtmlIsolation, TextWithoutHeadGetsNoPolicy)
{
    EXPECT_EQ(isolatedLegalHtml(QStringLiteral("<p>正文</p><a href=\"https://x\">x</a>")),
        QStringLiteral("<p>正文</p><a >x</a>"));
}

TEST(LegalHtmlIsolation, PolicyBlocksEverythingButInlineStyles)
{
    const QString policy = QString::fromUtf8(kLegalContentSecurityPolicy);
    for (const char *directive : { "default-src 'none'", "script-src 'none'", "connect-src 'none'", "img-src 'none'",
             "font-src 'none'", "frame-src 'none'", "object-src 'none'", "base-uri 'none'", "form-action 'none'",
             "style-src 'unsafe-inline'" }) {
        SCOPED_TRACE(directive);
        // Each directive is looked for as a substring, so their order and the separators between
        // them are not fixed here.
        EXPECT_TRUE(policy.contains(QString::fromUtf8(directive)));
    }
}

} // namespace
