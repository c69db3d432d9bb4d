#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The kit's circular progress indicator: an arc turning once a second, size by size, in the given colour.
class NuvoSpinner final : public QWidget {
    Q_OBJECT

public:
    NuvoSpinner(int size, qreal strokeWidth, const QColor &color, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] qreal strokeWidth() const { return m_stroke; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    qreal m_stroke;
    QColor m_color;
    qreal m_angle = 0;
    QVariantAnimation *m_spin = nullptr;
};
