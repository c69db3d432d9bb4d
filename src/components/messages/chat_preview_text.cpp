/*
 * Wraps, measures and draws short preview texts with a limit on the lines. Both height and paint
 * get their lines from previewLines, so for the same text, font, width and limit the measured
 * height matches what is drawn. Empty text, or a width or limit of zero or less, yields no lines
 * and a height of 0.
 */
#include "components/messages/chat_preview_text.h"

#include "components/common/nuvo_wrapped_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace {

struct PreviewLine {
    QString text;
    bool elided = false;
};

QList<PreviewLine> previewLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QList<PreviewLine> lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    // Line breaks of the text itself would open extra lines; a preview reads as one paragraph.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text rather than its wrapped share, so
        // that eliding can show that something was cut. With maxLines 2, the first line is wrapped
        // normally and the second holds everything after it, shortened to the width.
        if (lines.size() + 1 == maxLines) {
            const QString rest = flat.mid(line.textStart());
            const QFontMetricsF metrics(font);
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            lines.append(PreviewLine { elided, elided != rest });
            break;
        }
        lines.append(PreviewLine { flat.mid(line.textStart(), line.textLength()), false });
    }
    layout.endLayout();
    return lines;
}

} // namespace

qreal ChatPreviewText::lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

qreal ChatPreviewText::height(const QString &text, const QFont &font, qreal width, int maxLines)
{
    return previewLines(text, font, width, maxLines).size() * lineHeight(font);
}

// Uses the painter's current pen, so the caller sets the text colour first. Only the left, top and
// width of rect matter; its height neither clips nor limits the text.
qreal ChatPreviewText::paint(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines)
{
    const QList<PreviewLine> lines = previewLines(text, font, rect.width(), maxLines);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    qreal y = rect.top();
    for (const PreviewLine &line : lines) {
        // drawText with a point places the baseline there, so the ascent is added to get from the
        // line's top to it.
        painter.drawText(QPointF(rect.left(), y + metrics.ascent()), line.text);
        y += metrics.height();
    }
    painter.restore();
    return y - rect.top();
}
