#include "components/post/post_text_excerpt.h"

#include "utils/text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// How far around a cut the grapheme boundary is looked for: longer than any cluster met in practice.
constexpr qsizetype kClusterWindow = 32;

qsizetype postTextGraphemeCut(const QString &text, qsizetype from, qsizetype hard)
{
    const qsizetype start = std::max(from, hard - kClusterWindow);
    const qsizetype end = std::min(text.size(), hard + kClusterWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start, end - start);
    finder.setPosition(hard - start);
    const qsizetype boundary = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    const qsizetype cut = boundary >= 0 ? start + boundary : from;
    if (cut > from)
        return cut;
    // A cluster longer than the whole chunk: cut it anyway, but not between the halves of a surrogate pair.
    return hard < text.size() && text.at(hard).isLowSurrogate() ? hard + 1 : hard;
}

} // namespace

namespace PostTextExcerpt {

qsizetype chunkEnd(const QString &text, qsizetype from, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 1);
    if (text.size() - from <= limit)
        return text.size();
    const qsizetype hard = from + limit;
    const qsizetype newline = text.lastIndexOf(QLatin1Char('\n'), hard - 1);
    if (newline >= from && newline + 1 >= hard - limit / 4)
        return newline + 1;
    return postTextGraphemeCut(text, from, hard);
}

QString excerpt(const QString &text, qsizetype limit)
{
    qsizetype from = 0;
    while (from < text.size()) {
        const QChar c = text.at(from);
        const char32_t code = c.isHighSurrogate() && from + 1 < text.size()
            ? QChar::surrogateToUcs4(c, text.at(from + 1))
            : char32_t(c.unicode());
        if (!Text::isTrimSpace(code))
            break;
        from += code > 0xFFFF ? 2 : 1;
    }
    if (from == 0 && text.size() <= limit)
        return text;
    const qsizetype end = chunkEnd(text, from, limit);
    QString chunk = text.mid(from, end - from);
    if (end < text.size())
        chunk += QChar(0x2026);
    return chunk;
}

} // namespace PostTextExcerpt
