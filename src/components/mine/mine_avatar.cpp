/*
 * Shows a network picture cut to a circle, with a drawn figure standing in while there is no
 * picture or loading fails. The image child fills the widget without a layout, so both its
 * geometry and the round mask are set in the constructor and again on each resize.
 */
#include "components/mine/mine_avatar.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_network_image.h"
#include "components/mine/mine_style.h"

#include <QPainter>
#include <QRegion>

namespace {

// The figure shown without a picture.
class DefaultFigure final : public QWidget {
public:
    explicit DefaultFigure(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("mine-profile-default-avatar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &s = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.hairline);
        painter.drawEllipse(rect());
        // An inset of 0.22 on each side leaves the icon 0.56 of the width: 44.8 for a figure of
        // 80.
        const qreal inset = width() * 0.22;
        NuvoIcons::paint(painter, NuvoIconShape::PersonFilled, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
            s.surface);
    }
};

} // namespace

MineAvatar::MineAvatar(const QString &url, int size, const QString &key, QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setFixedSize(size, size);
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    // The decode size is the same for all avatar sizes, and the disk copy may be twice as large.
    options.cacheWidth = s.home.avatarDecodeSize;
    options.cacheHeight = s.home.avatarDecodeSize;
    options.maxDiskWidth = s.home.avatarDecodeSize * 2;
    options.maxDiskHeight = s.home.avatarDecodeSize * 2;
    m_image = new NuvoNetworkImage(options, this);
    m_image->setObjectName(key);
    // Two figures are needed, as one widget cannot fill both places.
    m_image->setPlaceholder(new DefaultFigure);
    m_image->setErrorWidget(new DefaultFigure);
    m_image->setUrl(url);
    m_image->setGeometry(rect());
    setMask(QRegion(rect(), QRegion::Ellipse));
}

void MineAvatar::resizeEvent(QResizeEvent *)
{
    m_image->setGeometry(rect());
    // The mask does not scale with the widget, so it is cut again from the new rectangle.
    setMask(QRegion(rect(), QRegion::Ellipse));
}
