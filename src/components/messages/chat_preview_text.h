#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Lines of preview text: wrapped at the width, at most maxLines, the last one elided.
namespace ChatPreviewText {

// The height of one line of the font.
[[nodiscard]] qreal lineHeight(const QFont &font);
// The height the text takes (at least one line when it is not empty).
[[nodiscard]] qreal height(const QString &text, const QFont &font, qreal width, int maxLines);
// Draws from the top left of rect; answers the height used.
qreal paint(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines);

} // namespace ChatPreviewText
