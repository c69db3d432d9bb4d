/*
 * Shows a picture cropped into a rounded square, with a round button that emits removeRequested().
 * The tile only reports the request; removing it is left to whoever listens. Geometry is set once
 * in the constructor, from the style copied into the tile.
 */
#include "components/common/nuvo_removable_picture_tile.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

NuvoRemovablePictureTile::NuvoRemovablePictureTile(
    NuvoPictureTileContent content, const NuvoPictureTileStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_picture(std::move(content.picture))
    , m_style(style)
{
    setObjectName(content.key);
    setFixedSize(style.size, style.size);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(content.removeKey);
    m_remove->setToolTip(nuvoPlainToolTip(content.removeText));
    m_remove->setAccessibleName(content.removeText);
    const int button = style.buttonSize;
    m_remove->setFixedSize(button, button);
    m_remove->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.onBadge, button / 2));
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                                .arg(button / 2)
                                .arg(nuvoCssColor(style.badge)));
    // The inset is measured from the right edge: size 96, button 24 and inset 4 give x = 68, so
    // the button ends at 92.
    m_remove->move(style.size - button - style.buttonInset, style.buttonInset);
    m_remove->setEnabled(content.removable);
    connect(m_remove, &QToolButton::clicked, this, &NuvoRemovablePictureTile::removeRequested);
}

QSize NuvoRemovablePictureTile::sizeHint() const
{
    return QSize(m_style.size, m_style.size);
}

void NuvoRemovablePictureTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    // Filled before the picture, so it also shows through transparent pixels.
    painter.fillPath(clip, m_style.placeholder);
    if (m_picture.isNull())
        return;
    painter.setClipPath(clip);
    // Scales until both sides are covered, then centres. A 400 x 200 picture in a 100 x 100 tile
    // becomes 200 x 100 at x = -50, and the clip cuts 50 from each side.
    const QSizeF cover = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QPointF origin((width() - cover.width()) / 2, (height() - cover.height()) / 2);
    painter.drawImage(QRectF(origin, cover), m_picture);
}
