/*
 * Paints a bundled image, whole and centred, in a box whose height follows from its width, while
 * the widget is that box rounded up to whole pixels.
 */
#include "components/common/marovane_wordmark.h"

#include "components/common/bundled_image.h"

#include <QPainter>
#include <QtMath>

MarovaneWordmark::MarovaneWordmark(qreal width, QWidget *parent)
    : QWidget(parent)
    , m_width(width)
{
    // Widgets are whole pixels; the image itself is drawn at the exact fractional height.
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("MaroVane"));
}

QSize MarovaneWordmark::sizeHint() const
{
    // Rounding up keeps the fractional box inside the widget: a width of 100 gives a height of
    // about 22.76, so the widget is 100 x 23.
    return { qCeil(m_width), qCeil(wordmarkHeight()) };
}

void MarovaneWordmark::paintEvent(QPaintEvent *)
{
    const QPixmap pixmap = BundledImage::pixmap(QString::fromLatin1(MarovaneWordmark::kAssetPath));
    if (pixmap.isNull())
        return;
    const QRectF box(0, 0, m_width, wordmarkHeight());
    QSizeF fitted = pixmap.size().toSizeF().scaled(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(box.center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}
