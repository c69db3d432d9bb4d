#include "models/im/im_text.h"

#include "utils/text.h"

namespace {

constexpr char16_t kEllipsis = u'\u2026';

// Every unsafe character lies in the BMP outside the surrogates, so a walk over code units finds them all and
// leaves every other unit (a lone surrogate included) as it was.
QString filterUnsafe(const QString &text, const QChar *replacement)
{
    QString out;
    out.reserve(text.size());
    for (const QChar unit : text) {
        if (!ImText::isUnsafeDisplayCharacter(unit.unicode()))
            out += unit;
        else if (replacement)
            out += *replacement;
    }
    return out;
}

} // namespace

namespace ImText {

QString shorten(const QString &text, qsizetype limit)
{
    if (Text::codePointLength(text) <= limit)
        return text;
    if (limit <= 0)
        return {};
    return Text::truncateCodePoints(text, limit - 1) + QChar(kEllipsis);
}

bool isUnsafeDisplayCharacter(char32_t c)
{
    return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069);
}

QString replaceUnsafe(const QString &text, QChar replacement)
{
    return filterUnsafe(text, &replacement);
}

QString removeUnsafe(const QString &text)
{
    return filterUnsafe(text, nullptr);
}

} // namespace ImText
