#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

// A guide page's picture: the design canvas scaled to fit this box, the picture fitted inside its rectangle
// on that canvas with the page's alignment. Decorative only, so it stays out of the accessibility tree.
class GuideIllustration final : public QWidget {
    Q_OBJECT

public:
    GuideIllustration(const QString &asset, QRectF rectangle, Qt::Alignment alignment, QWidget *parent = nullptr);

    [[nodiscard]] bool hasPicture() const { return !m_image.isNull(); }
    // Where the picture is drawn, in this widget's coordinates.
    [[nodiscard]] QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QRectF m_rectangle;
    Qt::Alignment m_alignment;
};
