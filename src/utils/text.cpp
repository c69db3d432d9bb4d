/*
 * Measures, trims, cuts, compares, escapes and parses text held as UTF-16. A few pieces carry the
 * rest: trimView serves trimming, the blank test and integer parsing, graphemeBoundaries serves
 * avatar initials, grapheme length and grapheme truncation, and percentEncode serves both URL
 * encoders, which differ in the bytes they keep. Offsets are UTF-16 code units, so one visible
 * character can span several of them. Nothing is remembered between calls.
 */
#include "utils/text.h"

#include <limits>

#include <QByteArray>
#include <QSet>
#include <QTextBoundaryFinder>

namespace Text {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Works on UTF-8 bytes, so a character outside ASCII gives one escape per byte: "é" is C3 A9 and
// becomes "%C3%A9".
QString percentEncode(QStringView text, bool (*keep)(char))
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (keep(c)) {
            out.append(QLatin1Char(c));
        } else {
            // char may be signed, and a negative value would index outside kHex after the shift.
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0xF]));
        }
    }
    return out;
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    // Lets decodePercent tell a malformed escape from a digit of value 0.
    return -1;
}

} // namespace

bool isTrimSpace(char32_t c)
{
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
    case 0x0020:
        return true;
    default:
        return (c >= 0x0009 && c <= 0x000D) || (c >= 0x2000 && c <= 0x200A);
    }
}

QStringView trimView(QStringView text)
{
    // Every trimmed character lies in the BMP, so code units can be tested one by one.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text[begin].unicode()))
        ++begin;
    // For blank text begin has already reached end, so this loop does not run and the result is
    // empty.
    while (end > begin && isTrimSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString trim(const QString &text)
{
    const QStringView view = trimView(text);
    // With nothing to trim the original is returned, which shares its data instead of allocating a
    // new string.
    return view.size() == text.size() ? text : view.toString();
}

bool isBlank(QStringView text)
{
    return trimView(text).isEmpty();
}

qsizetype utf16Length(QStringView text)
{
    return text.size();
}

qsizetype codePointLength(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is stepped over as one; a half without its partner falls through and
        // counts by itself.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

namespace {

bool isRegionalIndicatorAt(const QString &text, qsizetype index)
{
    // An indicator lies above U+FFFF and takes two code units. The range test lets the caller
    // probe at index + 2 without checking the length first.
    if (index < 0 || index + 1 >= text.size() || !text.at(index).isHighSurrogate())
        return false;
    const char32_t codePoint = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

// Qt 6.4 splits a flag (a pair of regional indicators) that follows an emoji ZWJ sequence: drop every boundary
// inside a pair, counting the pairs from the start of each run of indicators.
QList<int> joinRegionalIndicatorPairs(const QString &text, const QList<int> &boundaries)
{
    QSet<int> insidePairs;
    qsizetype index = 0;
    while (index < text.size()) {
        if (!isRegionalIndicatorAt(text, index)) {
            ++index;
            continue;
        }
        // A flag is four code units, and the offset in its middle is the one to drop. Three
        // indicators from offset 0 mark offset 2, then the third, at 4, has no partner and stays a
        // cluster of its own.
        while (isRegionalIndicatorAt(text, index) && isRegionalIndicatorAt(text, index + 2)) {
            insidePairs.insert(int(index + 2));
            index += 4;
        }
        // Steps over the unpaired indicator that ends an odd run.
        if (isRegionalIndicatorAt(text, index))
            index += 2;
    }
    if (insidePairs.isEmpty())
        return boundaries;
    QList<int> joined;
    for (const int boundary : boundaries) {
        if (!insidePairs.contains(boundary))
            joined.append(boundary);
    }
    return joined;
}

} // namespace

QList<int> graphemeBoundaries(const QString &text)
{
    QList<int> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Offset 0 is added without asking the finder, so empty text yields the single entry 0.
    // toNextBoundary() gives -1 when no boundary is left, which also ends the loop.
    for (qsizetype position = 0; position >= 0 && position <= text.size(); position = finder.toNextBoundary()) {
        boundaries.append(int(position));
        if (position == text.size())
            break;
    }
    // Callers rely on the last entry being the text's length: they take boundaries[i + 1] as the
    // end of cluster i and the size minus one as the number of clusters.
    if (boundaries.isEmpty() || boundaries.last() != text.size())
        boundaries.append(int(text.size()));
    return joinRegionalIndicatorPairs(text, boundaries);
}

QString avatarInitial(const QString &name)
{
    const QString trimmed = trim(name);
    if (trimmed.isEmpty())
        return {};
    const QList<int> boundaries = graphemeBoundaries(trimmed);
    // Only the first code point of a cluster is judged, but the whole cluster is returned, so
    // combining marks stay with their letter. "《Ann" skips the bracket and gives "A"; a flag
    // passes because its indicators are in Symbol_Other.
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        const int start = boundaries[i];
        const QChar head = trimmed.at(start);
        const char32_t code = head.isHighSurrogate() && start + 1 < trimmed.size() && trimmed.at(start + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(head, trimmed.at(start + 1))
            : char32_t(head.unicode());
        if (QChar::isLetterOrNumber(code) || QChar::category(code) == QChar::Symbol_Other)
            return trimmed.mid(start, boundaries[i + 1] - start);
    }
    return trimmed.left(boundaries.size() > 1 ? boundaries[1] : trimmed.size());
}

qsizetype graphemeLength(const QString &text)
{
    return text.isEmpty() ? 0 : graphemeBoundaries(text).size() - 1;
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            // The low half was counted in the four bytes, so it must not be visited again.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            bytes += 1; // a lone surrogate: QString::toUtf8() writes "?"
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QString truncateGraphemes(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    const QList<int> boundaries = graphemeBoundaries(text);
    // Entry number count is where the first cluster to be cut begins. For "abc" the boundaries are
    // 0, 1, 2, 3: a count of 2 keeps left(2), while 3 or more returns the text whole.
    if (count >= boundaries.size() - 1)
        return text;
    return text.left(boundaries.at(count));
}

QString truncateCodePoints(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    qsizetype i = 0;
    for (qsizetype taken = 0; taken < count && i < text.size(); ++taken) {
        // Moves past the high half so that the cut cannot fall between the two halves of a pair.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return i >= text.size() ? text : text.left(i);
}

int compareCodeUnits(QStringView a, QStringView b)
{
    // Case-sensitive QStringView comparison is by UTF-16 code units (not by locale or code point).
    const int result = a.compare(b, Qt::CaseSensitive);
    // compare() promises only the sign, so the result is brought to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

QString encodePathSegment(QStringView text)
{
    // Dots are unreserved and percentEncode would let them through, so the two segments with a
    // meaning in paths are handled first. Longer runs such as "..." stay as they are.
    if (text == u".")
        return QStringLiteral("%2E");
    if (text == u"..")
        return QStringLiteral("%2E%2E");
    return percentEncode(text, isUnreserved);
}

QString encodeUriComponent(QStringView text)
{
    return percentEncode(
        text, [](char c) { return isUnreserved(c) || c == '!' || c == '\'' || c == '(' || c == ')' || c == '*'; });
}

QString decodePercent(QStringView text)
{
    // Bytes are gathered first and decoded together at the end, since one character may be spread
    // over several escapes: "%E4%BD%A0" is the single character "你".
    QByteArray bytes;
    bytes.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(char16_t(static_cast<unsigned char>(utf8[i + 1])));
            const int low = hexValue(char16_t(static_cast<unsigned char>(utf8[i + 2])));
            if (high >= 0 && low >= 0) {
                bytes.append(char(high * 16 + low));
                // The decoded byte is not scanned again, so "%2541" gives "%41" and not "A".
                i += 2;
                continue;
            }
        }
        bytes.append(c);
    }
    return QString::fromUtf8(bytes);
}

QString compactCount(qint64 count)
{
    if (count > 9999)
        return QString::number(static_cast<double>(count) / 10000.0, 'f', 1) + QStringLiteral("万");
    // Negative counts end here too and are shown as plain numbers.
    if (count < 1000)
        return QString::number(count);
    return QString::number(static_cast<double>(count) / 1000.0, 'f', 1) + QStringLiteral("k");
}

} // namespace Text

std::optional<qint64> Text::parseDecimalInt(QStringView text)
{
    text = trimView(text);
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        ++i;
    }
    // Empty or blank text and a lone sign hold no digits and give none.
    if (i == text.size())
        return std::nullopt;
    // The negative side reaches one further, to 2^63, so that the smallest qint64 can be parsed.
    const quint64 limit
        = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so magnitude never passes limit. With 922337203685477580 read
        // so far, a next digit of 7 still fits either sign, 8 fits only a negative number and 9
        // neither.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Two's complement wrap is defined since C++20 and gives INT64_MIN for 2^63.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}
