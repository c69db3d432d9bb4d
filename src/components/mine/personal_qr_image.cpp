#include "components/mine/personal_qr_image.h"

#include "components/mine/mine_home_style.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

PersonalQrImage::PersonalQrImage(const QString &payload, QWidget *parent)
    : QWidget(parent)
    , m_code(payload)
{
    const MineHomeStyle &s = MineHomeStyle::standard();
    setObjectName(QStringLiteral("mine-personal-qr-image"));
    setFixedSize(s.qrAreaSize, s.qrAreaSize);
}

void PersonalQrImage::paintArea(QPainter &painter) const
{
    const MineHomeStyle &s = MineHomeStyle::standard();
    const QRectF box(0, 0, s.qrAreaSize, s.qrAreaSize);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(s.hairline, s.qrBorder));
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal inset = (s.qrAreaSize - s.qrCodeSize) / 2.0;
    const QRectF codeBox = box.adjusted(inset, inset, -inset, -inset);
    if (m_code.isEmpty()) {
        painter.setPen(s.muted);
        painter.setFont(s.body.font);
        painter.drawText(codeBox, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("二维码暂不可用"));
        return;
    }
    m_code.paint(painter, codeBox, s.ink);
}

void PersonalQrImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintArea(painter);
}

QByteArray PersonalQrImage::renderPng() const
{
    const MineHomeStyle &s = MineHomeStyle::standard();
    const int pixels = qRound(s.qrAreaSize * s.qrPixelRatio);
    QImage image(pixels, pixels, QImage::Format_RGB32);
    QByteArray png;
    if (image.isNull())
        return png;
    image.setDevicePixelRatio(s.qrPixelRatio);
    {
        QPainter painter(&image);
        paintArea(painter);
    }
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}
