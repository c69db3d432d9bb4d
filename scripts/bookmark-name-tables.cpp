// Writes src/utils/unicode/bookmark_group_name_tables.cpp: the Unicode 13.0 tables of the bookmark group name rules.
//
// Usage (from the repository root, needs libicu-dev):
// c++ -std=c++20 scripts/bookmark-name-tables.cpp $(pkg-config --cflags --libs icu-uc) -o /tmp/name-tables && /tmp/name-tables > src/utils/unicode/bookmark_group_name_tables.cpp
//
// The names must count and fold exactly as Unicode 13.0 does. The machine's ICU is newer (ICU 72 carries Unicode
// 15.0), so every character it assigns in a later version is taken out again: it reads as an unassigned code point
// of 13.0 (class Other, no decomposition, class 0, no folding). Properties of characters that 13.0 already had are
// stable across versions (decompositions, combining classes, case folding) or unchanged since (grapheme classes,
// Extended_Pictographic), which the table sizes checked below confirm.

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr UChar32 kLastCodePoint = 0x10FFFF;

struct ClassRange {
    UChar32 first;
    UChar32 last;
    const char *cls;
};

using Range = std::pair<UChar32, UChar32>;
using CodePoints = std::vector<UChar32>;

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

// Assigned in a version after 13.0; unassigned code points report age 0.0 and stay.
bool assignedAfter13(UChar32 cp)
{
    UVersionInfo age;
    u_charAge(cp, age);
    return age[0] > 13 || (age[0] == 13 && (age[1] > 0 || age[2] > 0 || age[3] > 0));
}

// The grapheme classes the name rules distinguish; the rest (Other and the emoji classes that no character has
// held since 11.0) read as Other.
const char *graphemeClassName(UChar32 cp)
{
    switch (u_getIntPropertyValue(cp, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_CR:
        return "CR";
    case U_GCB_LF:
        return "LF";
    case U_GCB_CONTROL:
        return "Control";
    case U_GCB_EXTEND:
        return "Extend";
    case U_GCB_ZWJ:
        return "ZWJ";
    case U_GCB_REGIONAL_INDICATOR:
        return "RegionalIndicator";
    case U_GCB_PREPEND:
        return "Prepend";
    case U_GCB_SPACING_MARK:
        return "SpacingMark";
    case U_GCB_L:
        return "L";
    case U_GCB_V:
        return "V";
    case U_GCB_T:
        return "T";
    case U_GCB_LV:
        return "LV";
    case U_GCB_LVT:
        return "LVT";
    default:
        return nullptr;
    }
}

CodePoints toCodePoints(const icu::UnicodeString &text)
{
    CodePoints out;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        out.push_back(text.char32At(i));
    return out;
}

// Full case folding (statuses C and F); empty when the code point folds to itself.
CodePoints fullCaseFolding(UChar32 cp)
{
    UChar source[U16_MAX_LENGTH];
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, cp);
    UChar folded[8];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        fail("case folding failed at U+" + std::to_string(cp) + ": " + u_errorName(error));
    if (length == sourceLength && std::equal(folded, folded + length, source))
        return {};
    return toCodePoints(icu::UnicodeString(folded, length));
}

void expandDecomposition(const std::map<UChar32, CodePoints> &raw, UChar32 cp, CodePoints &out)
{
    const auto found = raw.find(cp);
    if (found == raw.end()) {
        out.push_back(cp);
        return;
    }
    for (const UChar32 unit : found->second)
        expandDecomposition(raw, unit, out);
}

std::string hex(std::uint64_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
    return buffer;
}

std::string hexList(const CodePoints &mapped)
{
    std::string out;
    for (const UChar32 unit : mapped) {
        if (!out.empty())
            out += ", ";
        out += hex(static_cast<std::uint64_t>(unit));
    }
    return out;
}

} // namespace

int main()
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(error);
    if (U_FAILURE(error))
        fail(std::string("no canonical decomposition data: ") + u_errorName(error));

    std::vector<bool> newer(kLastCodePoint + 1);
    for (UChar32 cp = 0; cp <= kLastCodePoint; ++cp)
        newer[cp] = assignedAfter13(cp);
    const auto known = [&](UChar32 cp) { return !U_IS_SURROGATE(cp) && !newer[cp]; };

    // Surrogates keep their class (Control) here: they are only skipped where they have no character data.
    std::vector<ClassRange> grapheme;
    for (UChar32 cp = 0; cp <= kLastCodePoint; ++cp) {
        if (newer[cp])
            continue;
        const char *cls = graphemeClassName(cp);
        if (cls == nullptr)
            continue;
        if (!grapheme.empty() && grapheme.back().last == cp - 1 && grapheme.back().cls == std::string_view(cls))
            grapheme.back().last = cp;
        else
            grapheme.push_back({ cp, cp, cls });
    }

    // Extended_Pictographic keeps the reserved blocks it covers ahead of assignment, so no code point leaves it.
    std::vector<Range> pictographic;
    for (UChar32 cp = 0; cp <= kLastCodePoint; ++cp) {
        if (!u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC))
            continue;
        if (!pictographic.empty() && pictographic.back().second == cp - 1)
            pictographic.back().second = cp;
        else
            pictographic.emplace_back(cp, cp);
    }

    std::vector<std::pair<UChar32, int>> combining;
    std::map<UChar32, CodePoints> rawDecomposition;
    std::vector<std::pair<UChar32, CodePoints>> folding;
    for (UChar32 cp = 0; cp <= kLastCodePoint; ++cp) {
        if (!known(cp))
            continue;
        if (const int ccc = u_getCombiningClass(cp); ccc != 0)
            combining.emplace_back(cp, ccc);
        icu::UnicodeString mapping;
        if ((cp < 0xAC00 || cp > 0xD7A3) && nfd->getRawDecomposition(cp, mapping))
            rawDecomposition.emplace(cp, toCodePoints(mapping));
        if (CodePoints folded = fullCaseFolding(cp); !folded.empty())
            folding.emplace_back(cp, std::move(folded));
    }

    std::vector<std::pair<UChar32, CodePoints>> decomposition;
    for (const auto &[cp, mapped] : rawDecomposition) {
        CodePoints expanded;
        expandDecomposition(rawDecomposition, cp, expanded);
        decomposition.emplace_back(cp, std::move(expanded));
    }
    std::vector<std::pair<std::uint64_t, UChar32>> composition;
    for (const auto &[cp, pair] : rawDecomposition) {
        if (pair.size() == 2 && !u_hasBinaryProperty(cp, UCHAR_FULL_COMPOSITION_EXCLUSION))
            composition.emplace_back((std::uint64_t(pair[0]) << 21) + std::uint64_t(pair[1]), cp);
    }
    std::sort(composition.begin(), composition.end());

    const std::pair<const char *, std::pair<std::size_t, std::size_t>> expected[] = {
        { "grapheme ranges", { grapheme.size(), 1344 } },
        { "pictographic ranges", { pictographic.size(), 78 } },
        { "case foldings", { folding.size(), 1490 } },
    };
    for (const auto &[name, counts] : expected) {
        if (counts.first != counts.second)
            fail(std::string(name) + ": " + std::to_string(counts.first) + ", expected "
                + std::to_string(counts.second));
    }
    for (const auto &[cp, mapped] : decomposition) {
        if (mapped.size() > 4)
            fail("a mapping is longer than its table allows");
    }
    for (const auto &[cp, mapped] : folding) {
        if (mapped.size() > 3)
            fail("a mapping is longer than its table allows");
    }

    std::printf("// Generated by scripts/bookmark-name-tables.cpp from the Unicode Character Database, as of version "
                "13.0.\n");
    std::printf("// Do not edit by hand.\n\n#include \"utils/unicode/bookmark_group_name_tables.h\"\n\n");
    std::printf("namespace BookmarkNameTables {\n\n");
    std::printf("const GraphemeRange kGraphemeRanges[%zu] = {\n", grapheme.size());
    for (const ClassRange &range : grapheme)
        std::printf("    { 0x%X, 0x%X, GraphemeClass::%s },\n", unsigned(range.first), unsigned(range.last), range.cls);
    std::printf("};\nconst std::size_t kGraphemeRangeCount = std::size(kGraphemeRanges);\n\n");
    std::printf("const CodePointRange kPictographicRanges[%zu] = {\n", pictographic.size());
    for (const auto &[first, last] : pictographic)
        std::printf("    { 0x%X, 0x%X },\n", unsigned(first), unsigned(last));
    std::printf("};\nconst std::size_t kPictographicRangeCount = std::size(kPictographicRanges);\n\n");
    std::printf("const CombiningClassEntry kCombiningClasses[%zu] = {\n", combining.size());
    for (const auto &[cp, ccc] : combining)
        std::printf("    { 0x%X, %d },\n", unsigned(cp), ccc);
    std::printf("};\nconst std::size_t kCombiningClassCount = std::size(kCombiningClasses);\n\n");
    std::printf("const MappingEntry<4> kDecompositions[%zu] = {\n", decomposition.size());
    for (const auto &[cp, mapped] : decomposition)
        std::printf("    { 0x%X, %zu, { %s } },\n", unsigned(cp), mapped.size(), hexList(mapped).c_str());
    std::printf("};\nconst std::size_t kDecompositionCount = std::size(kDecompositions);\n\n");
    std::printf("const CompositionEntry kCompositions[%zu] = {\n", composition.size());
    for (const auto &[key, cp] : composition)
        std::printf("    { %sULL, 0x%X },\n", hex(key).c_str(), unsigned(cp));
    std::printf("};\nconst std::size_t kCompositionCount = std::size(kCompositions);\n\n");
    std::printf("const MappingEntry<3> kCaseFoldings[%zu] = {\n", folding.size());
    for (const auto &[cp, mapped] : folding)
        std::printf("    { 0x%X, %zu, { %s } },\n", unsigned(cp), mapped.size(), hexList(mapped).c_str());
    std::printf("};\nconst std::size_t kCaseFoldingCount = std::size(kCaseFoldings);\n\n");
    std::printf("} // namespace BookmarkNameTables\n");
    return 0;
}
