/*
 * Pins down how the Text helpers trim, measure, cut, order and percent-encode strings, mostly
 * through tables of input and expected result. The recurring theme is the unit of counting: UTF-16
 * code units, code points, graphemes and UTF-8 bytes give different numbers for the same text.
 * Emoji sequences, combining accents and unpaired surrogates are there to make those units
 * diverge. The encoding tests also decode each result again, so encoder and decoder must stay
 * inverse to each other.
 */
#include "utils/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Four emoji of two UTF-16 units each plus three joiners give 11 units, 7 code points and 4 * 4 +
// 3 * 3 = 25 UTF-8 bytes, yet a single grapheme.
const char *const kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
                            "\xF0\x9F\x91\xA6"; // man ZWJ woman ZWJ girl ZWJ boy
// A flag is a pair of regional indicators: 4 UTF-16 units, 2 code points, 8 bytes. Two flags in a
// row must count as two graphemes, so indicators have to be paired off rather than merged into one
// run.
const char *const kFlagCn = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
const char *const kFlagUs = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";

} // namespace

TEST(TextTest, TrimUnicodeWhiteSpaceAndBom)
{
    // The Unicode White_Space characters, plus U+FEFF, which lacks that property and so needs its
    // own handling in trim.
    const QString allSpaces = QString::fromUtf16(u"\u0009\u000A\u000B\u000C\u000D\u0020\u0085\u00A0\u1680\u2000\u2001"
                                                 u"\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028"
                                                 u"\u2029\u202F\u205F\u3000\uFEFF");
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        { QString::fromUtf16(u"\uFEFF abc \u3000"), QStringLiteral("abc") },
        { QString::fromUtf16(u"\u00A0x y\u00A0"), QStringLiteral("x y") },
        { allSpaces + QStringLiteral("a") + allSpaces, QStringLiteral("a") },
        { allSpaces, QString() },
        { QString::fromUtf16(u"\u200Ba\u200B"), QString::fromUtf16(u"\u200Ba\u200B") }, // ZWSP is not White_Space
        { QString::fromUtf16(u"\u3000\u4E2D\u3000\u6587\u3000"), QString::fromUtf16(u"\u4E2D\u3000\u6587") },
        { QString(), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Text::trim(c.text), c.expected);
        // isBlank must agree with trim: a text is blank exactly when trimming leaves nothing,
        // which includes the null string.
        EXPECT_EQ(Text::isBlank(c.text), c.expected.isEmpty());
    }
}

TEST(TextTest, LengthsInEachUnit)
{
    // An unpaired surrogate counts as one code point, one grapheme and one UTF-8 byte, because
    // toUtf8() writes a one-byte replacement for it.
    const struct {
        QString text;
        qsizetype utf16, codePoints, graphemes, utf8;
    } cases[] = {
        { u("abc"), 3, 3, 3, 3 },
        { u("\xE4\xB8\xAD\xE6\x96\x87"), 2, 2, 2, 6 },
        { u("\xF0\x9F\x98\x80"), 2, 1, 1, 4 },
        { u(kFamily), 11, 7, 1, 25 },
        { u(kFlagCn), 4, 2, 1, 8 },
        { u(kFlagCn) + u(kFlagUs), 8, 4, 2, 16 },
        { u("e\xCC\x81"), 2, 2, 1, 3 },
        { u("a") + u(kFamily) + u("e\xCC\x81"), 14, 10, 3, 29 },
        { QString(QChar(0xD800)), 1, 1, 1, 1 },
        { QStringLiteral("a") + QChar(0xDC00), 2, 2, 2, 2 },
        { QString(), 0, 0, 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Text::utf16Length(c.text), c.utf16);
        EXPECT_EQ(Text::codePointLength(c.text), c.codePoints);
        EXPECT_EQ(Text::graphemeLength(c.text), c.graphemes);
        EXPECT_EQ(Text::utf8Length(c.text), c.utf8);
        // Ties the computed length to Qt's real encoder, so a wrong number in the table cannot
        // hide a disagreement between them.
        EXPECT_EQ(Text::utf8Length(c.text), c.text.toUtf8().size());
    }
}

TEST(TextTest, TruncateNeverSplitsAUnit)
{
    // Four graphemes: letter, family, accented letter, flag. A limit of 2 therefore keeps 1 + 11 =
    // 12 UTF-16 units, and a limit beyond the end returns the text unchanged.
    const QString mixed = u("a") + u(kFamily) + u("e\xCC\x81") + u(kFlagCn);
    EXPECT_EQ(Text::truncateGraphemes(mixed, 2), u("a") + u(kFamily));
    EXPECT_EQ(Text::truncateGraphemes(mixed, 3), u("a") + u(kFamily) + u("e\xCC\x81"));
    EXPECT_EQ(Text::truncateGraphemes(mixed, 4), mixed);
    EXPECT_EQ(Text::truncateGraphemes(mixed, 99), mixed);
    EXPECT_EQ(Text::truncateGraphemes(mixed, 0), QString());

    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the "\x80" escape.
    const QString emoji = u("a\xF0\x9F\x98\x80"
                            "b");
    EXPECT_EQ(Text::truncateCodePoints(emoji, 1), u("a"));
    EXPECT_EQ(Text::truncateCodePoints(emoji, 2), u("a\xF0\x9F\x98\x80"));
    EXPECT_EQ(Text::truncateCodePoints(emoji, 3), emoji);
    EXPECT_EQ(Text::truncateCodePoints(emoji, -1), QString());
}

TEST(TextTest, TheAvatarInitialIsTheFirstLetterDigitOrPictograph)
{
    // Markup is not stripped, so "<b>" yields its own letter. "#" carries the Unicode Emoji
    // property, so testing that property alone would stop there instead of reaching the 7.
    const std::pair<QString, QString> cases[] = {
        { u("  \xE5\xAE\x89\xE5\xA8\x9C "), u("\xE5\xAE\x89") }, // 安娜
        { u("<b>\xE7\xB2\x97</b>"), u("b") }, // markup in front
        { u("\xE3\x80\x8A\xE4\xB9\xA6\xE3\x80\x8B"), u("\xE4\xB9\xA6") }, // 《书》
        { u("@e\xCC\x81t\xC3\xA9"), u("e\xCC\x81") }, // the combining accent stays with its letter
        { u("#7"), u("7") },
        { u(kFamily) + u("\xE6\x9E\x97"), u(kFamily) }, // an emoji is a pictograph
        { u("<") + u(kFlagCn), u(kFlagCn) },
        { u("!?"), u("!") }, // nothing else: the first grapheme
        { u(" \xE3\x80\x80 "), QString() },
    };
    for (const auto &[name, initial] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Text::avatarInitial(name), initial);
    }
}

TEST(TextTest, CodeUnitOrder)
{
    // U+1F600 is D83D DE00 in UTF-16: below U+FF61 by code units, above it by code points.
    const QString emoji = u("\xF0\x9F\x98\x80");
    const QString halfwidth = QString(QChar(0xFF61));
    EXPECT_LT(Text::compareCodeUnits(emoji, halfwidth), 0);
    EXPECT_GT(Text::compareCodeUnits(u("b"), u("B")), 0);
    EXPECT_EQ(Text::compareCodeUnits(u("ab"), u("ab")), 0);
    // A prefix sorts before the longer text. These two checks fix the exact values 1 and -1, while
    // the inequalities above look only at the sign.
    EXPECT_EQ(Text::compareCodeUnits(u("ab"), u("a")), 1);
    EXPECT_EQ(Text::compareCodeUnits(QString(), u("a")), -1);

    // Expected order by first code unit: 0042, 0061, 0062, 4E2D, D83D, FF61.
    QStringList keys = { halfwidth, u("b"), emoji, u("B"), u("a"), u("\xE4\xB8\xAD") };
    std::sort(keys.begin(), keys.end(), Text::CodeUnitLess());
    EXPECT_EQ(keys, QStringList({ u("B"), u("a"), u("b"), u("\xE4\xB8\xAD"), emoji, halfwidth }));

    std::map<QString, int, Text::CodeUnitLess> map { { u("b"), 1 }, { u("B"), 2 } };
    EXPECT_EQ(map.begin()->second, 2);
    // Looks up with a QStringView, which std::map::find takes directly when the comparator is
    // transparent, so no QString key has to be built.
    EXPECT_NE(map.find(QStringView(u"b")), map.end());
}

TEST(TextTest, PercentEncoding)
{
    // The columns differ in two ways. A segment made up of just "." or ".." has its dots escaped,
    // since they have a special meaning in path resolution, while "..." and "../x" keep theirs.
    // The segment form also escapes !'()*, which the component form leaves alone.
    const struct {
        QString text;
        const char *segment;
        const char *component;
    } cases[] = {
        { u("/"), "%2F", "%2F" },
        { u("?"), "%3F", "%3F" },
        { u("#"), "%23", "%23" },
        { u("%"), "%25", "%25" },
        { u("+"), "%2B", "%2B" },
        { u("a b"), "a%20b", "a%20b" },
        { u("."), "%2E", "." },
        { u(".."), "%2E%2E", ".." },
        { u("..."), "...", "..." },
        { u("../x"), "..%2Fx", "..%2Fx" },
        { u("A-z_0.9~"), "A-z_0.9~", "A-z_0.9~" },
        { u("!'()*"), "%21%27%28%29%2A", "!'()*" },
        { u("&=;,:@$"), "%26%3D%3B%2C%3A%40%24", "%26%3D%3B%2C%3A%40%24" },
        { u("\xE4\xB8\xAD\xE6\x96\x87"), "%E4%B8%AD%E6%96%87", "%E4%B8%AD%E6%96%87" },
        { u("\xF0\x9F\x98\x80"), "%F0%9F%98%80", "%F0%9F%98%80" },
        { QString(), "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Text::encodePathSegment(c.text), QString::fromLatin1(c.segment));
        EXPECT_EQ(Text::encodeUriComponent(c.text), QString::fromLatin1(c.component));
        EXPECT_EQ(Text::decodePercent(Text::encodePathSegment(c.text)), c.text);
        EXPECT_EQ(Text::decodePercent(Text::encodeUriComponent(c.text)), c.text);
    }
}

TEST(TextTest, DecodePercentLeavesMalformedEscapes)
{
    // Adjacent escapes must be collected into bytes before UTF-8 decoding: "%e4%b8%ad" is one
    // character, not three. A malformed escape stays as it is and decoding goes on behind it, so
    // "%zz%41" gives "%zzA". "%FF" is well formed but not valid UTF-8, hence U+FFFD, and "+" does
    // not become a space.
    const struct {
        const char *text;
        QString expected;
    } cases[] = {
        { "%e4%b8%ad", u("\xE4\xB8\xAD") },
        { "100%", u("100%") },
        { "%2", u("%2") },
        { "%zz%41", u("%zzA") },
        { "a+b", u("a+b") },
        { "%FF", QString(QChar(0xFFFD)) },
        { "\xE4\xB8\xAD%20", u("\xE4\xB8\xAD ") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::decodePercent(u(c.text)), c.expected);
    }
}
