#include "components/companion/companion_card_pictures.h"

#include "components/common/image_loader_scope.h"
#include "components/messages/message_timeline_images.h"
#include "utils/text.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

CompanionCardPictureAt companionCardPictures(QWidget *owner, std::function<void()> repaint)
{
    auto *images = new MessageTimelineImages(owner);
    QObject::connect(images, &MessageTimelineImages::pictureReady, owner, [repaint = std::move(repaint)] {
        if (repaint)
            repaint();
    });
    return [images = QPointer<MessageTimelineImages>(images), view = QPointer<QWidget>(owner)](
               const QString &url, const QSize &size) -> QImage {
        if (!images || !view || Text::isBlank(url))
            return {};
        if (!images->loader())
            images->setLoader(ImageLoaderScope::loaderFor(view));
        // The loader fits a picture inside the size asked: a square of twice the longer side leaves enough of it
        // for the cover crop of either orientation.
        const int side = 2 * std::max(size.width(), size.height()) * std::max(1, int(std::ceil(view->devicePixelRatioF())));
        return images->remote(url, QSize(side, side));
    };
}

void companionPaintCoverPicture(QPainter &painter, const QRectF &box, const QImage &picture)
{
    if (picture.isNull() || box.isEmpty())
        return;
    // The largest part of the picture with the box's aspect, centred.
    const qreal scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF taken(box.width() / scale, box.height() / scale);
    const QRectF from(QPointF((picture.width() - taken.width()) / 2, (picture.height() - taken.height()) / 2), taken);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, picture, from);
    painter.restore();
}
