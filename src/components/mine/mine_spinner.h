#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small circular spinner (an arc that turns), square, with the given stroke; it turns only while shown.
class MineSpinner final : public QWidget {
    Q_OBJECT

public:
    MineSpinner(int size, int stroke, QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_stroke;
    QColor m_color;
    int m_angle = 0;
    QTimer *m_timer = nullptr;
};
