#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QSizeF>

class QPainter;

// Strokes the outline of a rounded rectangle as dashes: a dash starts every dash + gap along the outline and the
// last one is cut where the outline ends.
class DashedBorderPainter final {
public:
    DashedBorderPainter(QColor color, qreal cornerRadius);

    void paint(QPainter &painter, const QSizeF &size) const;
    // Only the colour changes what is drawn for a given size.
    [[nodiscard]] bool shouldRepaint(const DashedBorderPainter &previous) const;

    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] qreal cornerRadius() const { return m_radius; }

    // The [start, end) distances of the dashes along an outline of this length.
    [[nodiscard]] static QList<QPair<qreal, qreal>> dashRanges(qreal length, qreal dash, qreal gap);

private:
    QColor m_color;
    qreal m_radius;
};
