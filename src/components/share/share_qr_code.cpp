#include "components/share/share_qr_code.h"

#include <QPainter>
#include <QImage>

#include <qrencode.h>

#include <algorithm>
#include <memory>

ShareQrCode::ShareQrCode(const QString &text)
    : m_text(text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0)
        return;
    m_width = code->width;
    m_modules.resize(m_width * m_width);
    for (int i = 0; i < m_width * m_width; ++i)
        m_modules[i] = (code->data[i] & 1) != 0;
}

void ShareQrCode::paint(QPainter &painter, const QRectF &box, const QColor &colour) const
{
    if (isEmpty())
        return;
    const qreal side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // One pixel per module, scaled without smoothing: sharp edges and no seams between modules.
    QImage modules(m_width, m_width, QImage::Format_ARGB32_Premultiplied);
    modules.fill(Qt::transparent);
    const QRgb ink = colour.rgba();
    for (int y = 0; y < m_width; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (dark(x, y))
                modules.setPixel(x, y, ink);
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(square, modules);
    painter.restore();
}
