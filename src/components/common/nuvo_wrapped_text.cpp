/*
 * Measures, draws and shortens wrapped text with one set of layout rules, so measured sizes match
 * what is painted. measure and paint lay the text out on each call, while size and draw keep
 * results in two caches held by the instance. size first looks for a remembered size, then for
 * lines already drawn at that width, and measures only when both are missing. clamped works apart
 * from the caches and returns a string cut to a number of lines.
 */
#include "components/common/nuvo_wrapped_text.h"

#include "utils/text.h"

#include <QCache>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// How many sizes an instance remembers: a long list's rows, each at the widths it was asked about.
constexpr qsizetype kWrappedTextSizes = 4096;

// Holds what a layout depends on. Vertical alignment is left out because it only moves finished
// lines at draw time.
struct WrappedTextKey {
    QString font;
    QString text;
    int width = 0;
    int alignment = 0;

    friend bool operator==(const WrappedTextKey &, const WrappedTextKey &) = default;
};

// QCache finds this by argument lookup; it has to cover the same fields as the equality.
size_t qHash(const WrappedTextKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text, key.width, key.alignment);
}

// A text laid out in its lines.
struct WrappedTextLines {
    QTextLayout layout;
    QSizeF size;
};

// What QPainter::drawText makes of a text before it lays it out: a line feed breaks the line, a carriage return
// shows as a space.
QString wrappedTextShown(const QString &text)
{
    // Returns the shared string without copying in the common case of no breaks.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString shown = text;
    for (QChar &c : shown) {
        if (c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
        else if (c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return shown;
}

void wrappedTextLayOut(WrappedTextLines &lines, const QFont &font, const QString &text, int width, Qt::Alignment alignment)
{
    lines.layout.setText(wrappedTextShown(text));
    lines.layout.setFont(font);
    // Keeps the shaped glyphs with the layout, so drawing remembered lines again need not shape
    // the text anew.
    lines.layout.setCacheEnabled(true);
    lines.layout.setTextOption(NuvoWrappedText::option(alignment));
    const qreal leading = QFontMetricsF(font).leading();
    const qreal lineWidth = std::max(0, width);
    qreal height = -leading;
    qreal widest = 0;
    lines.layout.beginLayout();
    for (QTextLine line = lines.layout.createLine(); line.isValid(); line = lines.layout.createLine()) {
        line.setLineWidth(lineWidth);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    lines.layout.endLayout();
    // The start value is negative or zero, so the height is held at 0 when no line was made.
    lines.size = QSizeF(widest, std::max<qreal>(0, height));
}

QSize wrappedTextRounded(const QSizeF &size)
{
    // Rounds up so that the last fraction of a pixel is not clipped: a height of 33.5 becomes 34.
    return { int(std::ceil(size.width())), int(std::ceil(size.height())) };
}

void wrappedTextDraw(QPainter *painter, const QRect &box, const WrappedTextLines &lines, Qt::Alignment alignment)
{
    if (lines.layout.lineCount() == 0)
        return;
    // Text taller than the box overflows evenly when centred: 30 in a box of 20 starts 5 above it,
    // and the clip below cuts both ends. Without a vertical flag it starts at the top.
    qreal top = box.top();
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - lines.size.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - lines.size.height();
    painter->save();
    // Narrows the painter's existing clip instead of replacing it.
    painter->setClipRect(box, Qt::IntersectClip);
    lines.layout.draw(painter, QPointF(box.left(), top));
    painter->restore();
}

// The flags of an alignment that place a text's lines across: what its lines are laid out with.
int wrappedTextAcross(Qt::Alignment alignment)
{
    // No horizontal flag counts as left, so such a draw shares its entry with explicit left
    // alignment, and size can find it.
    const int across = int(alignment & Qt::AlignHorizontal_Mask);
    return across == 0 ? int(Qt::AlignLeft) : across;
}

} // namespace

struct NuvoWrappedText::Private {
    explicit Private(int drawnCharacters)
        : sizes(kWrappedTextSizes)
        , drawn(std::max(1, drawnCharacters))
    {
    }

    // Each size costs 1, so the limit is a number of entries. Drawn lines cost their characters
    // plus one, so that limit bounds the amount of text.
    QCache<WrappedTextKey, QSize> sizes;
    QCache<WrappedTextKey, WrappedTextLines> drawn;
};

NuvoWrappedText::NuvoWrappedText(int drawnCharacters)
    : d(std::make_unique<Private>(drawnCharacters))
{
}

// Defined here because the unique pointer needs the complete Private to delete it.
NuvoWrappedText::~NuvoWrappedText() = default;

QTextOption NuvoWrappedText::option(Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    // A word too long for the line is broken inside instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QSize NuvoWrappedText::measure(const QFont &font, const QString &text, int width)
{
    WrappedTextLines lines;
    wrappedTextLayOut(lines, font, text, width, Qt::AlignLeft);
    return wrappedTextRounded(lines.size);
}

void NuvoWrappedText::paint(QPainter *painter, const QRect &box, const QString &text, Qt::Alignment alignment)
{
    WrappedTextLines lines;
    wrappedTextLayOut(lines, painter->font(), text, box.width(), alignment);
    wrappedTextDraw(painter, box, lines, alignment);
}

QString NuvoWrappedText::clamped(const QFont &font, const QString &text, int width, int maxLines)
{
    if (maxLines < 1 || text.isEmpty())
        return text;
    // Only what can fill the lines is laid out: a glyph is at least a pixel wide.
    const qsizetype bound = qsizetype(maxLines) * (qsizetype(std::max(0, width)) + 1);
    const bool cut = text.size() > bound;
    const QString shown = wrappedTextShown(cut ? Text::truncateGraphemes(text, bound) : text);
    QTextLayout layout(shown, font);
    layout.setTextOption(option());
    layout.beginLayout();
    QStringList lines;
    qsizetype last = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0, width));
        // The last permitted line is not taken from the layout; only its start is kept, since
        // everything from there on has to be elided as one piece. With maxLines 1 this happens at
        // once, at position 0.
        if (lines.size() == maxLines - 1) {
            last = line.textStart();
            break;
        }
        QString segment = shown.mid(line.textStart(), line.textLength());
        // The join at the end puts the breaks back, so a separator left here would double them.
        segment.remove(QChar::LineSeparator);
        lines.append(segment);
    }
    layout.endLayout();
    // The text ended before the last permitted line, so the original is returned unchanged.
    if (last < 0)
        return text;
    QString rest = shown.mid(last);
    // elidedText works on a single line, so later breaks become spaces.
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QFontMetrics metrics(font);
    QString end = metrics.elidedText(rest, Qt::ElideRight, width);
    if (end == rest) {
        // The rest fits one line: the text goes on only after a line break or beyond the bound.
        if (!cut && !shown.mid(last).contains(QChar::LineSeparator))
            return text;
        // The added mark shows that text is missing although the rest itself fits. Eliding again
        // makes room for it, and the check below adds it if the result lost it.
        end = metrics.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
        if (!end.endsWith(QStringLiteral("…")))
            end += QStringLiteral("…");
    }
    lines.append(end);
    return lines.join(QLatin1Char('\n'));
}

QSize NuvoWrappedText::size(const QFont &font, const QString &text, int width) const
{
    // Alignment does not change the size, so it is fixed at 0 and all alignments share one entry.
    // Negative widths share the entry of 0, as they do in the layout.
    WrappedTextKey key { font.key(), text, std::max(0, width), 0 };
    if (const QSize *known = d->sizes.object(key))
        return *known;
    // The lines drawn at this width already know the size.
    QSize size;
    // Only left-aligned lines are looked up; text drawn with another alignment is measured again.
    if (const WrappedTextLines *lines = d->drawn.object({ key.font, text, key.width, int(Qt::AlignLeft) }))
        size = wrappedTextRounded(lines->size);
    else
        size = measure(font, text, width);
    // The cache owns the new size and may drop older ones to make room.
    d->sizes.insert(std::move(key), new QSize(size));
    return size;
}

void NuvoWrappedText::draw(QPainter *painter, const QRect &box, const QString &text, Qt::Alignment alignment) const
{
    WrappedTextKey key { painter->font().key(), text, std::max(0, box.width()), wrappedTextAcross(alignment) };
    if (const WrappedTextLines *lines = d->drawn.object(key)) {
        wrappedTextDraw(painter, box, *lines, alignment);
        return;
    }
    auto lines = std::make_unique<WrappedTextLines>();
    wrappedTextLayOut(*lines, painter->font(), text, box.width(), alignment);
    // Drawn before being handed over, since the cache owns the lines after the insert.
    wrappedTextDraw(painter, box, *lines, alignment);
    // The extra one gives empty text a cost too. A text dearer than the whole cache is not
    // offered, because QCache would delete it at once; it is laid out anew for each draw.
    const qsizetype cost = text.size() + 1;
    if (cost <= d->drawn.maxCost())
        d->drawn.insert(std::move(key), lines.release(), cost);
}

void NuvoWrappedText::clear()
{
    d->sizes.clear();
    d->drawn.clear();
}
