/*
 * Turns raw text into a checked group name plus a key for spotting duplicates. Text is decoded
 * from UTF-16 to code points, trimmed and normalised, and only the finished results are encoded
 * again. Parsing then tests for emptiness, forbidden characters, cluster count, byte size and
 * reserved names, in that order, and the first failure decides which message the user sees.
 * Counting shares the same preparation, so it gives the number that parsing compares with its
 * limit. The lookups are binary searches over constant tables, which must stay sorted by code
 * point, range start or pair key.
 */
#include "api/bookmark/bookmark_group_name.h"

#include "utils/client_error.h"
#include "utils/unicode/bookmark_group_name_tables.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using BookmarkNameTables::GraphemeClass;
using CodePoints = std::u32string;

// Hangul syllables are computed instead of looked up: 19 leading consonants x 21 vowels x 28
// trailing slots give 11172, and 588 is 21 x 28. kHangulTBase lies one below the first trailing
// consonant, so offset 0 means that there is none.
constexpr char32_t kHangulSBase = 0xAC00;
constexpr char32_t kHangulLBase = 0x1100;
constexpr char32_t kHangulVBase = 0x1161;
constexpr char32_t kHangulTBase = 0x11A7;
constexpr char32_t kHangulSCount = 11172;
constexpr char32_t kHangulNCount = 588;
constexpr char32_t kHangulTCount = 28;

QString bookmarkNameText(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The Unicode White_Space property (25 code points); U+FEFF and U+180E are not among them.
bool isBookmarkNameWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isBookmarkNameForbidden(char32_t c)
{
    // Some of these are also white space, so at the edges they are trimmed before this test runs:
    // "a" followed by a newline passes as "a", while a newline between two letters is refused.
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Step 1 and 2 of the rules: the scalar check on the UTF-16 text, then its code points.
CodePoints bookmarkNameCodePoints(const QString &text)
{
    CodePoints out;
    // An upper bound: a code point takes one or two UTF-16 units.
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit)) {
            // The bounds test must come first, since a high surrogate may be the last unit of the
            // text.
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                throw ClientError::bookmarkNameFormat(bookmarkNameText("名称包含无效字符"));
            out.push_back(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            // The low half is already used; without this step it would be met again and refused as
            // unpaired. D83D DE00 thus gives the single code point U+1F600.
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            throw ClientError::bookmarkNameFormat(bookmarkNameText("名称包含无效字符"));
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

CodePoints bookmarkNameTrimmed(const CodePoints &points)
{
    std::size_t first = 0;
    std::size_t last = points.size();
    // For blank text this loop runs up to last, the second loop does not start, and the result is
    // empty.
    while (first < last && isBookmarkNameWhiteSpace(points[first]))
        ++first;
    while (last > first && isBookmarkNameWhiteSpace(points[last - 1]))
        --last;
    return points.substr(first, last - first);
}

int bookmarkNameCombiningClass(char32_t c)
{
    const auto *begin = BookmarkNameTables::kCombiningClasses;
    const auto *end = begin + BookmarkNameTables::kCombiningClassCount;
    const auto *found = std::lower_bound(
        begin, end, c, [](const BookmarkNameTables::CombiningClassEntry &e, char32_t v) { return e.codePoint < v; });
    // A code point without an entry is a starter, class 0, so the table needs only the non-zero
    // classes. The equality test matters because the search returns the next larger entry when c
    // is absent.
    return found != end && found->codePoint == c ? found->combiningClass : 0;
}

template<std::size_t N>
const BookmarkNameTables::MappingEntry<N> *bookmarkNameMapping(
    const BookmarkNameTables::MappingEntry<N> *begin, std::size_t count, char32_t c)
{
    const auto *end = begin + count;
    const auto *found = std::lower_bound(
        begin, end, c, [](const BookmarkNameTables::MappingEntry<N> &e, char32_t v) { return e.codePoint < v; });
    return found != end && found->codePoint == c ? found : nullptr;
}

void bookmarkNameAppendOrdered(CodePoints &buffer, char32_t c)
{
    const int cls = bookmarkNameCombiningClass(c);
    buffer.push_back(c);
    if (cls == 0)
        return;
    // A stable insertion sort of the run of non-starters: stop behind a class of cls or less (a starter included).
    std::size_t at = buffer.size() - 1;
    // Example: after "a" and U+0301 (class 230), appending U+0323 (class 220) shifts U+0301 one
    // place right and stops at "a", giving a, U+0323, U+0301. Equal classes are not swapped,
    // because their relative order is significant.
    while (at > 0 && bookmarkNameCombiningClass(buffer[at - 1]) > cls) {
        buffer[at] = buffer[at - 1];
        --at;
    }
    buffer[at] = c;
}

std::optional<char32_t> bookmarkNameComposite(char32_t a, char32_t b)
{
    // Leading consonant plus vowel: U+1112 and U+1161 give 0xAC00 + (18 x 21 + 0) x 28 = U+D558.
    if (a >= kHangulLBase && a <= 0x1112 && b >= kHangulVBase && b <= 0x1175)
        return kHangulSBase + ((a - kHangulLBase) * 21 + (b - kHangulVBase)) * kHangulTCount;
    // Only a syllable without a trailing consonant, at a multiple of 28, can take one: U+D558 and
    // U+11AB give U+D558 + 4 = U+D55C. U+11A7 itself is left out, as it would add nothing.
    if (a >= kHangulSBase && a < kHangulSBase + kHangulSCount && (a - kHangulSBase) % kHangulTCount == 0 && b >= 0x11A8
        && b <= 0x11C2)
        return a + (b - kHangulTBase);
    // Code points stay below 2^21, so a and b cannot overlap in the key and each pair has its own.
    // The keys need up to 42 bits, hence the 64-bit type, and sort by a, then by b.
    const std::uint64_t key = static_cast<std::uint64_t>(a) * (1ULL << 21) + b;
    const auto *begin = BookmarkNameTables::kCompositions;
    const auto *end = begin + BookmarkNameTables::kCompositionCount;
    const auto *found = std::lower_bound(
        begin, end, key, [](const BookmarkNameTables::CompositionEntry &e, std::uint64_t v) { return e.key < v; });
    if (found != end && found->key == key)
        return found->composite;
    return std::nullopt;
}

// Works in two passes: first the whole text is decomposed with its marks in canonical order, then
// each starter is recomposed with the marks that can reach it. Composing needs the sorted order,
// so the passes cannot be merged.
CodePoints bookmarkNameNfc(const CodePoints &points)
{
    CodePoints buffer;
    buffer.reserve(points.size());
    for (const char32_t c : points) {
        if (c >= kHangulSBase && c < kHangulSBase + kHangulSCount) {
            // For U+D55C the index is 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 =
            // 0 gives U+1161, and 10588 % 28 = 4 gives U+11AB.
            const char32_t i = c - kHangulSBase;
            bookmarkNameAppendOrdered(buffer, kHangulLBase + i / kHangulNCount);
            bookmarkNameAppendOrdered(buffer, kHangulVBase + (i % kHangulNCount) / kHangulTCount);
            if (i % kHangulTCount != 0)
                bookmarkNameAppendOrdered(buffer, kHangulTBase + i % kHangulTCount);
            continue;
        }
        // The mapped code points are not looked up again, so each table entry must hold the
        // complete decomposition.
        const auto *mapping
            = bookmarkNameMapping(BookmarkNameTables::kDecompositions, BookmarkNameTables::kDecompositionCount, c);
        if (!mapping) {
            bookmarkNameAppendOrdered(buffer, c);
            continue;
        }
        for (std::uint8_t k = 0; k < mapping->length; ++k)
            bookmarkNameAppendOrdered(buffer, mapping->mapped[k]);
    }
    // The composing pass reads the first element, which an empty buffer does not have.
    if (buffer.empty())
        return buffer;

    CodePoints out;
    out.reserve(buffer.size());
    out.push_back(buffer.front());
    // Index in out of the starter that later code points try to join.
    std::size_t starter = 0;
    int lastClass = bookmarkNameCombiningClass(buffer.front());
    for (std::size_t i = 1; i < buffer.size(); ++i) {
        const char32_t c = buffer[i];
        const int cls = bookmarkNameCombiningClass(c);
        const std::optional<char32_t> composite = bookmarkNameComposite(out[starter], c);
        // A mark is blocked when the last code point kept after the starter has the same or a
        // higher class. A class of 0 here means that the starter itself is the last one kept. On
        // success lastClass stays as it was, because the absorbed mark no longer stands in
        // between. Example: a, U+0323, U+0302 becomes U+1EA1, then U+1EAD.
        if (composite && (lastClass == 0 || lastClass < cls)) {
            out[starter] = *composite;
            continue;
        }
        // Must be set before the push, while size() is still the index that c is about to take.
        if (cls == 0)
            starter = out.size();
        out.push_back(c);
        lastClass = cls;
    }
    return out;
}

GraphemeClass bookmarkNameGraphemeClass(char32_t c)
{
    const auto *begin = BookmarkNameTables::kGraphemeRanges;
    const auto *end = begin + BookmarkNameTables::kGraphemeRangeCount;
    const auto *found = std::upper_bound(
        begin, end, c, [](char32_t v, const BookmarkNameTables::GraphemeRange &r) { return v < r.first; });
    // The search finds the first range starting after c, so only the range before it can contain
    // c, and at begin there is none. This relies on ranges that do not overlap; a code point in a
    // gap counts as Other.
    if (found == begin)
        return GraphemeClass::Other;
    --found;
    return c <= found->last ? found->cls : GraphemeClass::Other;
}

bool isBookmarkNamePictographic(char32_t c)
{
    const auto *begin = BookmarkNameTables::kPictographicRanges;
    const auto *end = begin + BookmarkNameTables::kPictographicRangeCount;
    const auto *found = std::upper_bound(
        begin, end, c, [](char32_t v, const BookmarkNameTables::CodePointRange &r) { return v < r.first; });
    // Same search as for the grapheme class: step back one range, then test its end.
    if (found == begin)
        return false;
    --found;
    return c <= found->last;
}

bool isBookmarkNameControlLike(GraphemeClass cls)
{
    return cls == GraphemeClass::CR || cls == GraphemeClass::LF || cls == GraphemeClass::Control;
}

// Whether there is no break between points[i - 1] and points[i] (GB3 to GB13 of UAX #29, Unicode 13.0).
bool bookmarkNameJoins(const CodePoints &points, const std::vector<GraphemeClass> &classes, std::size_t i)
{
    const GraphemeClass p = classes[i - 1];
    const GraphemeClass n = classes[i];
    // Must precede the control test below, which would split the pair.
    if (p == GraphemeClass::CR && n == GraphemeClass::LF)
        return true;
    // Comes before the Extend rule, so a combining mark after a control character starts a cluster
    // of its own.
    if (isBookmarkNameControlLike(p) || isBookmarkNameControlLike(n))
        return false;
    // This and the next two rules keep a Hangul syllable spelled with separate jamo in one
    // cluster.
    if (p == GraphemeClass::L
        && (n == GraphemeClass::L || n == GraphemeClass::V || n == GraphemeClass::LV || n == GraphemeClass::LVT))
        return true;
    if ((p == GraphemeClass::LV || p == GraphemeClass::V) && (n == GraphemeClass::V || n == GraphemeClass::T))
        return true;
    if ((p == GraphemeClass::LVT || p == GraphemeClass::T) && n == GraphemeClass::T)
        return true;
    if (n == GraphemeClass::Extend || n == GraphemeClass::ZWJ || n == GraphemeClass::SpacingMark)
        return true;
    if (p == GraphemeClass::Prepend)
        return true;
    // Emoji joined by ZWJ. From the joiner, k walks back over Extend code points, such as skin
    // tones, to the one before them. For U+1F469 U+200D U+1F4BB with i = 2, k stays 1 and
    // points[0] is pictographic, so all three form one cluster.
    if (p == GraphemeClass::ZWJ && isBookmarkNamePictographic(points[i])) {
        std::size_t k = i - 1;
        while (k > 0 && classes[k - 1] == GraphemeClass::Extend)
            --k;
        if (k > 0 && isBookmarkNamePictographic(points[k - 1]))
            return true;
    }
    // Regional indicators pair up into flags from the start of their run, so i joins only when an
    // odd number precede it. In a run of four the counts are 1, 2, 3: join, break, join, which
    // makes two flags.
    if (p == GraphemeClass::RegionalIndicator && n == GraphemeClass::RegionalIndicator) {
        std::size_t run = 0;
        for (std::size_t k = i; k > 0 && classes[k - 1] == GraphemeClass::RegionalIndicator; --k)
            ++run;
        if (run % 2 == 1)
            return true;
    }
    return false;
}

int bookmarkNameClusters(const CodePoints &points)
{
    if (points.empty())
        return 0;
    // Classified once up front, because the join rules look back over earlier code points.
    std::vector<GraphemeClass> classes;
    classes.reserve(points.size());
    for (const char32_t c : points)
        classes.push_back(bookmarkNameGraphemeClass(c));
    // The first code point opens a cluster; each later break adds one.
    int count = 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!bookmarkNameJoins(points, classes, i))
            ++count;
    }
    return count;
}

CodePoints bookmarkNameFolded(const CodePoints &points)
{
    CodePoints out;
    out.reserve(points.size());
    for (const char32_t c : points) {
        const auto *mapping
            = bookmarkNameMapping(BookmarkNameTables::kCaseFoldings, BookmarkNameTables::kCaseFoldingCount, c);
        if (!mapping) {
            out.push_back(c);
            continue;
        }
        // A folding may give several code points, as U+00DF folds to "ss", so the result can
        // outgrow the reserved size.
        for (std::uint8_t k = 0; k < mapping->length; ++k)
            out.push_back(mapping->mapped[k]);
    }
    return out;
}

// Not QString::fromUcs4, which takes a leading U+FEFF for a byte order mark and drops it.
QString bookmarkNameString(const CodePoints &points)
{
    QString text;
    text.reserve(static_cast<qsizetype>(points.size()));
    for (const char32_t c : points) {
        // Above U+FFFF a code point needs two units; a plain cast to char16_t would cut it off.
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return text;
}

// Steps 1 to 4: checked, decoded, trimmed and in NFC.
CodePoints bookmarkNamePrepared(const QString &text)
{
    return bookmarkNameNfc(bookmarkNameTrimmed(bookmarkNameCodePoints(text)));
}

} // namespace

// Checks nothing itself. Being private, it leaves parsing as the way to turn text into a name,
// which keeps the key in step with the value.
BookmarkGroupName::BookmarkGroupName(QString value, QString comparisonKey)
    : m_value(std::move(value))
    , m_comparisonKey(std::move(comparisonKey))
{
}

BookmarkGroupName BookmarkGroupName::parse(const QString &text)
{
    const CodePoints value = bookmarkNamePrepared(text);
    // Blank text also ends here, since trimming leaves nothing of it.
    if (value.empty())
        throw ClientError::bookmarkNameFormat(bookmarkNameText("请输入分组名称"));
    if (std::any_of(value.begin(), value.end(), isBookmarkNameForbidden))
        throw ClientError::bookmarkNameFormat(bookmarkNameText("名称不能包含控制字符或换行"));
    if (bookmarkNameClusters(value) > kMaxGraphemes)
        throw ClientError::bookmarkNameFormat(bookmarkNameText("名称最多 20 个字符"));
    // Folding can leave text that is no longer in NFC, so it is normalised again; otherwise equal
    // names could get different keys.
    const CodePoints key = bookmarkNameNfc(bookmarkNameFolded(value));
    QString valueText = bookmarkNameString(value);
    QString keyText = bookmarkNameString(key);
    // The cluster limit does not bound length, as one cluster can hold any number of marks: a
    // letter with 1100 two-byte marks counts as 1 but takes 2201 bytes. The key is measured too,
    // because folding can lengthen it.
    if (valueText.toUtf8().size() > kMaxUtf8Bytes || keyText.toUtf8().size() > kMaxUtf8Bytes)
        throw ClientError::bookmarkNameFormat(bookmarkNameText("名称组合字符过多，请简化后重试"));
    // Compared after trimming and normalising, so spaces around a system name do not get it
    // through.
    if (keyText == bookmarkNameText("全部收藏") || keyText == bookmarkNameText("未分组"))
        throw ClientError::bookmarkNameFormat(bookmarkNameText("请勿使用系统分组名称"));
    return BookmarkGroupName(std::move(valueText), std::move(keyText));
}

int BookmarkGroupName::countGraphemes(const QString &text)
{
    // Applies neither the limit nor the forbidden character test, so the count may exceed 20, and
    // "a", newline, "b" gives 3 although parsing refuses it.
    return bookmarkNameClusters(bookmarkNamePrepared(text));
}
