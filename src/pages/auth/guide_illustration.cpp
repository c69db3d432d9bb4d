/*
 * Draws one image at a place given in design-canvas units, whatever size the widget has. The
 * constructor loads the image and keeps its rectangle and alignment; paintEvent() takes its target
 * from pictureRect(), so the reported and the painted position agree. The target is worked out
 * afresh on each call.
 */
#include "pages/auth/guide_illustration.h"

#include "pages/auth/intro_guide_style.h"

#include <QPainter>

#include <algorithm>

GuideIllustration::GuideIllustration(const QString &asset, QRectF rectangle, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_image(asset)
    , m_rectangle(rectangle)
    , m_alignment(alignment)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QRectF GuideIllustration::pictureRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    const QSizeF design = IntroGuideStyle::standard().designCanvas;
    // The canvas is fitted inside the box (contain) and centred.
    const qreal scale = std::min(width() / design.width(), height() / design.height());
    // With a 400 by 800 canvas in a 300 by 400 box, scale is min(0.75, 0.5) = 0.5 and origin is
    // (50, 0), so a slot at x 100 starts at 50 + 50 = 100.
    const QPointF origin((width() - design.width() * scale) / 2, (height() - design.height() * scale) / 2);
    const QRectF slot(origin + m_rectangle.topLeft() * scale, m_rectangle.size() * scale);

    const QSizeF picture = QSizeF(m_image.size()).scaled(slot.size(), Qt::KeepAspectRatio);
    qreal left = slot.left() + (slot.width() - picture.width()) / 2;
    qreal top = slot.top() + (slot.height() - picture.height()) / 2;
    // The picture stays centred on an axis unless the alignment names an edge there.
    if (m_alignment & Qt::AlignLeft)
        left = slot.left();
    else if (m_alignment & Qt::AlignRight)
        left = slot.right() - picture.width();
    if (m_alignment & Qt::AlignTop)
        top = slot.top();
    else if (m_alignment & Qt::AlignBottom)
        top = slot.bottom() - picture.height();
    return QRectF(QPointF(left, top), picture);
}

void GuideIllustration::paintEvent(QPaintEvent *)
{
    const QRectF target = pictureRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(target, m_image);
}
