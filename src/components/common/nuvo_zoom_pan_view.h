#pragma once

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// A zoom and pan viewer around one view that fills it at scale 1. The wheel (or Ctrl with +, - and 0) zooms about
// the pointer between 1 and 2.5 times; a drag pans a zoomed view, never past the view's edges. It reports what the
// pointer did, for the viewer's owner to act on: a tap, a drag of the unzoomed view (an album swipes), and the save
// gestures (the left button held still for half a second, a right click, the menu key).
class NuvoZoomPanView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kMinScale = 1.0;
    static constexpr qreal kMaxScale = 2.5;
    // Up to this scale the view counts as not zoomed: drags are reported instead of panning.
    static constexpr qreal kZoomedScale = 1.01;
    static constexpr int kLongPressMs = 500;
    // Below this a press and release is a tap, and a held press still counts as held.
    static constexpr qreal kTapSlop = 8;

    explicit NuvoZoomPanView(QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] qreal scale() const { return m_scale; }
    [[nodiscard]] QPointF offset() const { return m_offset; }
    [[nodiscard]] bool isZoomed() const { return m_scale > kZoomedScale; }

    // Zooms to the scale (clamped) keeping the point under `focal` where it is.
    void zoomTo(qreal scale, QPointF focal);
    void zoomTo(qreal scale) { zoomTo(scale, QPointF(width() / 2.0, height() / 2.0)); }
    void resetZoom() { zoomTo(kMinScale); }

Q_SIGNALS:
    void tapped();
    // A drag of the view while it was not zoomed, from the press to the release; `zoomAtEnd` is the scale then.
    void dragged(QPointF start, QPointF end, qreal zoomAtStart, qreal zoomAtEnd);
    void saveGesture();
    void scaleChanged(qreal scale);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    void clampOffset();
    void panTo(QPointF pointer);

    QPointer<QWidget> m_content;
    qreal m_scale = kMinScale;
    QPointF m_offset; // top left of the scaled content in the view
    QTimer m_longPress;
    bool m_pressed = false;
    bool m_held = false; // the hold became a save: the release is no tap
    bool m_panning = false;
    qreal m_zoomAtPress = kMinScale;
    QPointF m_pressAt;
    QPointF m_offsetAtPress;
};
