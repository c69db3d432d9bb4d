#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <optional>

// The crop editor of the cover crop page: the whole picture fitted and centred, a frame of a fixed aspect ratio
// over it that starts as the largest such rectangle and is moved by dragging and resized by the wheel (down to a
// sixth of its first size, the zoom limit), and the frame as a rectangle in picture pixels.
class CoverCropView final : public QWidget {
    Q_OBJECT

public:
    explicit CoverCropView(QWidget *parent = nullptr);

    // preview is what is drawn (it may be smaller than the picture); pictureSize is the picture's own size.
    void setPicture(QImage preview, QSize pictureSize);
    // Starts the frame again from the picture rectangle with that ratio.
    void setRatio(double ratio);
    // None while no picture is set.
    [[nodiscard]] std::optional<QRectF> cropRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    [[nodiscard]] QRectF pictureRect() const;
    [[nodiscard]] double scale() const;
    void clampCrop();

    QImage m_preview;
    QSize m_pictureSize;
    double m_ratio = 1.0;
    QRectF m_crop;
    QRectF m_initial;
    std::optional<QPointF> m_dragFrom;
};
