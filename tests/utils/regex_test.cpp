/*
 * Checks that a full match must cover the whole text, a final newline included, and that anchoring
 * a pattern does not lose its options. One table drives both Regex::fullMatch, which takes a
 * finished expression, and Regex::anchored, which builds one from pattern text, so the two have to
 * agree on each valid pattern. The option tests then use inputs whose result depends on the option
 * under test.
 */
#include "utils/regex.h"

#include <gtest/gtest.h>

TEST(RegexTest, TrailingNewlineDoesNotFullyMatch)
{
    // The pitfall itself: PCRE2's "$" matches before a final newline.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^abc$")).match(QStringLiteral("abc\n")).hasMatch());

    const struct {
        const char *pattern;
        const char *text;
        bool matches;
    } cases[] = {
        { "abc", "abc", true }, { "abc", "abc\n", false }, { "^abc$", "abc\n", false }, { "^abc$", "abc", true },
        { "[0-9]+", "12", true }, { "[0-9]+", "12\n", false }, { "[0-9]+", "x12", false }, { "[0-9]+", "", false },
        { "a|ab", "ab", true }, // the first alternative alone would stop short of the end
        { "[A-Za-z0-9_-]+", "id_1\n", false }, { "[A-Za-z0-9_-]+", "id/../x", false },
        { "^/(home|creators/[0-9]+(/posts)?)$", "/creators/12/posts", true },
        { "^/(home|creators/[0-9]+(/posts)?)$", "/creators/12/posts\n", false },
        { "^/(home|creators/[0-9]+(/posts)?)$", "/creators/abc", false }, { "(", "(", false }, // invalid pattern
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        const QRegularExpression pattern(QString::fromLatin1(c.pattern));
        EXPECT_EQ(Regex::fullMatch(pattern, QString::fromLatin1(c.text)), c.matches);
        // The unclosed "(" goes through fullMatch alone, which must answer false for it.
        // anchored() receives just the pattern text, which loses nothing here because the rows set
        // no options.
        if (pattern.isValid()) {
            EXPECT_EQ(Regex::anchored(pattern.pattern()).match(QString::fromLatin1(c.text)).hasMatch(), c.matches);
        }
    }
}

TEST(RegexTest, OptionsAreKept)
{
    const QRegularExpression caseless(QStringLiteral("abc"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(Regex::fullMatch(caseless, QStringLiteral("ABC")));
    EXPECT_FALSE(Regex::fullMatch(QRegularExpression(QStringLiteral("abc")), QStringLiteral("ABC")));

    // U+3000 matches "\s" only with Unicode properties enabled, so this fails if the anchoring
    // drops that option.
    const QRegularExpression unicodeSpace(QStringLiteral("a\\sb"), QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_TRUE(Regex::fullMatch(unicodeSpace, QString::fromUtf16(u"a\u3000b")));
    // Multi-line mode makes "$" match before every newline; the anchoring still covers the whole text.
    const QRegularExpression multiline(QStringLiteral("^a$"), QRegularExpression::MultilineOption);
    EXPECT_FALSE(Regex::fullMatch(multiline, QStringLiteral("a\nb")));

    const QRegularExpression cached = Regex::anchored(QStringLiteral("x+"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_EQ(cached.patternOptions(), QRegularExpression::CaseInsensitiveOption);
    // QRegularExpression equality compares pattern and options, so repeated calls must yield the
    // same anchored pattern text.
    EXPECT_EQ(cached, Regex::anchored(QStringLiteral("x+"), QRegularExpression::CaseInsensitiveOption));
    EXPECT_TRUE(cached.match(QStringLiteral("XX")).hasMatch());
}
