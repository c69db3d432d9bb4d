#include "pages/share/share_poster_renderer.h"

#include "components/share/share_poster_canvas.h"
#include "components/share/share_poster_style.h"
#include "providers/ref.h"
#include "services/im/qr_image_saver.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

QByteArray renderSharePosterPng(const SharePosterCanvas &canvas)
{
    const SharePosterStyle &style = SharePosterStyle::standard();
    const qreal ratio = style.renderPixelRatio;
    QImage image(qRound(style.canvasWidth * ratio), qRound(style.canvasHeight * ratio), QImage::Format_ARGB32);
    QByteArray png;
    if (!image.isNull()) {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            canvas.paintPoster(painter);
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty())
        throw qrImageSaveError(QStringLiteral("海报生成失败，请稍后重试"));
    return png;
}

const Provider<SharePosterRenderer> sharePosterRendererProvider(
    "sharePosterRendererProvider", [](Ref &) -> SharePosterRenderer { return &renderSharePosterPng; });
