/*
 * Wraps a text to a width, stacks its lines at an even spacing and returns the finished layout
 * with its size in whole pixels.
 */
#include "components/messages/message_plain_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

MessagePlainText MessagePlainText::lay(const QString &text, const QFont &font, qreal lineHeight, qreal width)
{
    MessagePlainText result;
    QString shown = text;
    // QTextLayout breaks a line at the separator character but not at '\n'.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    result.layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    result.layout->setCacheEnabled(true);
    const QFontMetricsF metrics(font);
    // pixelSize() is -1 for a font set in points, so the point size stands in. A 14 pixel font at
    // 1.5 asks for 21, used unless the font's own height is greater.
    const qreal spacing = std::max(metrics.height(), lineHeight * qreal(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()));
    // The extra leading is split above and below each line, as a line height does.
    const qreal leading = (spacing - metrics.height()) / 2;
    qreal y = 0;
    qreal widest = 0;
    result.layout->beginLayout();
    for (;;) {
        QTextLine line = result.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y + leading));
        widest = std::max(widest, line.naturalTextWidth());
        y += spacing;
    }
    result.layout->endLayout();
    result.size = QSizeF(std::ceil(widest), std::ceil(y));
    return result;
}
