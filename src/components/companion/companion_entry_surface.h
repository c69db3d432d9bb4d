#pragma once

#include <QColor>
#include <QWidget>

// A rounded surface of the companion entries: 12 px corners, a hairline light grey border, clipped content.
// When clickable it answers a click, Enter or Space with clicked().
class CompanionEntrySurface final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionEntrySurface(QColor color, bool clickable, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_color;
    bool m_clickable = false;
    bool m_pressed = false;
    bool m_hovered = false;
};
