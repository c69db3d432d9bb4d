/*
 * Pins how a typed bookmark group name becomes a value or a user-facing error, how its visible
 * length is counted, and how two names are compared. Text goes through parse, which trims,
 * normalises and checks it; the resulting name yields the comparison key that the duplicate test
 * of the name field relies on. The last test checks the order and size of the Unicode tables,
 * since sorted tables are what the lookups stand on. The tests share no state beyond two small
 * string builders.
 */
#include "api/bookmark/bookmark_group_name.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "stores/bookmark/bookmark_group_rules.h"
#include "support/client_error_expect.h"
#include "utils/unicode/bookmark_group_name_tables.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Takes UTF-32 so that a code point above U+FFFF can be written as one escape; each such code
// point becomes a surrogate pair in the QString. No length is passed, so reading stops at the
// terminating zero.
QString nameText(const char32_t *text)
{
    return QString::fromUcs4(text);
}

// Appends whole segments, so a cluster made of several code units is never cut. A count of zero or
// less gives an empty string.
QString repeated(const QString &segment, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += segment;
    return out;
}

// Each row sets exactly one of value and error, and the loop uses the empty one to detect that a
// name was accepted or refused against expectation.
struct NameCase {
    const char *label;
    QString text;
    // The value, or the failure's message.
    std::optional<QString> value;
    std::optional<QString> error;
};

TEST(BookmarkGroupNameTest, ParsesOrRefusesByTheRulesInTheirOrder)
{
    // Three emoji held together by two joiners: 5 code points and 8 UTF-16 units, but one visible
    // character. Twenty of them pass and 21 fail below, which shows that the limit of 20 counts
    // graphemes and not code units.
    const QString family = nameText(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Twenty letters with 150 accents each: 3020 UTF-16 units before composition, yet only 20
    // graphemes. The length rule lets this through, so the refusal has to come from the separate
    // bound on combining characters.
    const QString stacked = repeated(QStringLiteral("a") + repeated(QString(QChar(0x0301)), 150), 20);
    const std::vector<NameCase> cases = {
        { "trimmed", QStringLiteral("  旅行  "), QStringLiteral("旅行"), std::nullopt },
        { "inner space stays", QStringLiteral("\u3000旅 行\u3000"), QStringLiteral("旅 行"), std::nullopt },
        { "composed", QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00E9"), std::nullopt },
        { "ends trimmed before the control check", QStringLiteral("\t书单\n"), QStringLiteral("书单"), std::nullopt },
        { "a leading BOM stays", QStringLiteral("\uFEFF书单"), QStringLiteral("\uFEFF书单"), std::nullopt },
        { "jamo compose", nameText(U"\u1100\u1161\u11A8"), QStringLiteral("\uAC01"), std::nullopt },
        { "20 family emoji", repeated(family, 20), repeated(family, 20), std::nullopt },
        { "empty", QString(), std::nullopt, QStringLiteral("请输入分组名称") },
        { "blank", QStringLiteral(" \u3000 "), std::nullopt, QStringLiteral("请输入分组名称") },
        { "inner tab", QStringLiteral("书\t单"), std::nullopt, QStringLiteral("名称不能包含控制字符或换行") },
        { "inner line feed", QStringLiteral("书\n单"), std::nullopt, QStringLiteral("名称不能包含控制字符或换行") },
        { "inner line separator", QStringLiteral("书\u2028单"), std::nullopt,
            QStringLiteral("名称不能包含控制字符或换行") },
        { "21 family emoji", repeated(family, 21), std::nullopt, QStringLiteral("名称最多 20 个字符") },
        { "21 letters", repeated(QStringLiteral("a"), 21), std::nullopt, QStringLiteral("名称最多 20 个字符") },
        { "stacked marks", stacked, std::nullopt, QStringLiteral("名称组合字符过多，请简化后重试") },
        { "system all", QStringLiteral("全部收藏"), std::nullopt, QStringLiteral("请勿使用系统分组名称") },
        { "system ungrouped", QStringLiteral("  未分组 "), std::nullopt, QStringLiteral("请勿使用系统分组名称") },
        { "lone high surrogate", QStringLiteral("a") + QChar(0xD800), std::nullopt,
            QStringLiteral("名称包含无效字符") },
        { "lone low surrogate", QString(QChar(0xDC00)) + QStringLiteral("a"), std::nullopt,
            QStringLiteral("名称包含无效字符") },
    };
    for (const NameCase &row : cases) {
        SCOPED_TRACE(row.label);
        try {
            const BookmarkGroupName name = BookmarkGroupName::parse(row.text);
            // Must stay an ASSERT, because the next line dereferences the optional. On failure it
            // leaves the whole test, so later rows do not run, and it prints the name that was
            // wrongly accepted.
            ASSERT_TRUE(row.value) << name.value().toStdString();
            EXPECT_EQ(name.value(), *row.value);
        } catch (const ClientError &error) {
            ASSERT_TRUE(row.error) << error.what();
            // Refusals share one domain and kind, so the message compared below is what tells
            // which rule fired, and thereby proves the order of the rules.
            EXPECT_TRUE(error.is(ClientError::Domain::Bookmarks, ClientError::Kind::Format));
            EXPECT_TRUE(error.isUserFacing());
            EXPECT_EQ(error.message(), *row.error);
        }
    }
}

TEST(BookmarkGroupNameTest, CountsUserVisibleCharacters)
{
    // Outer blanks are trimmed before counting, while CR LF inside the text is one cluster, so a,
    // CR LF, b gives 3. Flag letters pair up from the left: three of them make one pair and one
    // single, 2 in all, and four make two pairs, also 2. A skin tone joins the emoji before it.
    // The Devanagari row splits after the virama, giving 2.
    const std::vector<std::pair<QString, int>> cases = {
        { QString(), 0 },
        { QStringLiteral("   "), 0 },
        { QStringLiteral("  旅行  "), 2 },
        { QStringLiteral("a\r\nb"), 3 },
        { nameText(U"\U0001F1E8\U0001F1F3"), 1 },
        { nameText(U"\U0001F1E8\U0001F1F3\U0001F1FA"), 2 },
        { nameText(U"\U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8"), 2 },
        { nameText(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD"), 2 },
        { nameText(U"\u1100\u1161\u11A8"), 1 },
        { QStringLiteral("\uFEFFab"), 3 },
        { QStringLiteral("e\u0301\u0302x"), 2 },
        { nameText(U"\u0915\u094D\u0937"), 2 },
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(BookmarkGroupName::countGraphemes(text), expected);
        // On well-formed text both functions have to agree; they part only on the lone surrogate
        // tested after the loop, where this one returns 0 and countGraphemes throws.
        EXPECT_EQ(bookmarkGroupNameLength(text), expected);
    }
    EXPECT_EQ(bookmarkGroupNameLength(QString(QChar(0xD800))), 0);
    EXPECT_TRUE(testsupport::throwsClientError(ClientError::Domain::Bookmarks, ClientError::Kind::Format,
        [] { (void)BookmarkGroupName::countGraphemes(QString(QChar(0xD800))); }));
}

TEST(BookmarkGroupNameTest, KeysFoldCaseAndNormalisation)
{
    EXPECT_EQ(BookmarkGroupName::parse(QStringLiteral("Cafe\u0301")).comparisonKey(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(BookmarkGroupName::parse(QStringLiteral("CAF\u00C9")).comparisonKey(), QStringLiteral("caf\u00E9"));
    // Full case folding turns U+00DF into two letters, so both keys come out as "strasse". Plain
    // lower-casing would keep the two names apart and let them exist side by side.
    EXPECT_EQ(BookmarkGroupName::parse(QStringLiteral("Stra\u00DFe")).comparisonKey(),
        BookmarkGroupName::parse(QStringLiteral("STRASSE")).comparisonKey());
    // The fold yields two code points, i and a combining dot. They stay two, as Unicode has no
    // composed form for that pair.
    EXPECT_EQ(BookmarkGroupName::parse(QStringLiteral("\u0130")).comparisonKey(), QStringLiteral("i\u0307"));
}

TEST(BookmarkGroupNameTest, ErrorTextsForTheNameFieldIncludingDuplicates)
{
    // The first stored name is in decomposed form, so a match with the composed, upper-case input
    // below requires the stored names to be folded as well as the typed one.
    const QList<BookmarkGroup> groups = {
        { QStringLiteral("g1"), QStringLiteral("Cafe\u0301"), true, std::nullopt },
        { QStringLiteral("g2"), QStringLiteral("Stra\u00DFe"), true, 3 },
    };
    const QString duplicate = QStringLiteral("已有同名分组，请换个名称");
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("CAF\u00C9"), groups), duplicate);
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral(" strasse "), groups), duplicate);
    // The last argument names the group being renamed, which is left out of the comparison.
    // Without it, a group could not keep its own name or change only its case.
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("CAF\u00C9"), groups, QStringLiteral("g1")), std::nullopt);
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("旅行"), groups), std::nullopt);
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("  "), groups), QStringLiteral("请输入分组名称"));
    // A stored name that breaks the rules is left out of the duplicate test: the typed name is judged alone.
    const QList<BookmarkGroup> broken = {
        { QStringLiteral("g3"), QStringLiteral("a\tb"), true, std::nullopt },
        { QStringLiteral("g4"), QStringLiteral("全部收藏"), true, std::nullopt },
        { QStringLiteral("g5"), QStringLiteral("旅行"), true, std::nullopt },
    };
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("书单"), broken), std::nullopt);
    // The two broken names do not stop the search: the valid third group is still compared, and
    // the typed text is trimmed first.
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral(" 旅行"), broken), duplicate);
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("书\t单"), broken), QStringLiteral("名称不能包含控制字符或换行"));
}

} // namespace

namespace {

TEST(BookmarkGroupNameTest, TablesHoldTheUnicode13Data)
{
    namespace T = BookmarkNameTables;
    // Exact counts make a table regenerated from other Unicode data fail here, even if it is still
    // sorted.
    EXPECT_EQ(T::kGraphemeRangeCount, 1344u);
    EXPECT_EQ(T::kPictographicRangeCount, 78u);
    EXPECT_EQ(T::kCaseFoldingCount, 1490u);
    EXPECT_EQ(T::kPictographicRanges[0].first, 0xA9u);
    EXPECT_EQ(T::kPictographicRanges[T::kPictographicRangeCount - 1].first, 0x1FC00u);
    EXPECT_EQ(T::kPictographicRanges[T::kPictographicRangeCount - 1].last, 0x1FFFDu);
    // Binary search needs sorted, disjoint ranges; merged ranges never touch a neighbour of the same class.
    for (std::size_t i = 1; i < T::kGraphemeRangeCount; ++i) {
        const T::GraphemeRange &before = T::kGraphemeRanges[i - 1];
        const T::GraphemeRange &range = T::kGraphemeRanges[i];
        ASSERT_LE(range.first, range.last) << i;
        ASSERT_GT(range.first, before.last) << i;
        // Touching ranges are allowed only when their classes differ. For example, 10 to 12 and 13
        // to 15 of one class would have to be a single range 10 to 15.
        ASSERT_FALSE(range.first == before.last + 1 && range.cls == before.cls) << i;
    }
    // These ranges carry no class, so at least one code point must lie between neighbours: after a
    // range ending at 0xA9 the next may start at 0xAB at the earliest.
    for (std::size_t i = 1; i < T::kPictographicRangeCount; ++i)
        ASSERT_GT(T::kPictographicRanges[i].first, T::kPictographicRanges[i - 1].last + 1) << i;
    // Strictly greater also rules out duplicates, so a lookup by code point or key has at most one
    // match. The same holds for the three tables below.
    for (std::size_t i = 1; i < T::kCaseFoldingCount; ++i)
        ASSERT_GT(T::kCaseFoldings[i].codePoint, T::kCaseFoldings[i - 1].codePoint) << i;
    for (std::size_t i = 1; i < T::kCombiningClassCount; ++i)
        ASSERT_GT(T::kCombiningClasses[i].codePoint, T::kCombiningClasses[i - 1].codePoint) << i;
    for (std::size_t i = 1; i < T::kDecompositionCount; ++i)
        ASSERT_GT(T::kDecompositions[i].codePoint, T::kDecompositions[i - 1].codePoint) << i;
    for (std::size_t i = 1; i < T::kCompositionCount; ++i)
        ASSERT_GT(T::kCompositions[i].key, T::kCompositions[i - 1].key) << i;
    // Characters that came with Unicode 14.0 are unassigned here: U+A7C0 has no case folding and the mark U+0898
    // does not extend the letter before it.
    EXPECT_EQ(BookmarkGroupName::parse(QStringLiteral("\uA7C0")).comparisonKey(), QStringLiteral("\uA7C0"));
    EXPECT_EQ(BookmarkGroupName::countGraphemes(QStringLiteral("a\u0898")), 2);
}

} // namespace
