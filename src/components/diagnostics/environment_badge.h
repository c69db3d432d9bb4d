#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

// The small draggable label that names the environment ("生产"). A click reports tapped(); a press that
// moves past the drag distance reports the movement and the end (or the cancellation) of the drag.
class EnvironmentBadge final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kLabel = QStringLiteral("生产");

    explicit EnvironmentBadge(QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();
    void dragMoved(QPointF delta);
    void dragEnded();
    void dragCancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<QPoint> m_pressAt;
    QPoint m_last;
    bool m_dragging = false;
};
