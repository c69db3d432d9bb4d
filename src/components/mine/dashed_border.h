#pragma once

#include "components/mine/dashed_border_painter.h"

#include <QWidget>

// A dashed rounded outline around one child (the upload tiles of the support pages).
class DashedBorder final : public QWidget {
    Q_OBJECT

public:
    DashedBorder(QWidget *child, QColor color, qreal cornerRadius, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] const DashedBorderPainter &painter() const { return m_painter; }
    // Repaints only when the colour differs.
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
    DashedBorderPainter m_painter;
};
