/*
 * Draws a bordered white box with a QR code, or a short note when there is no code. paintArea()
 * does the drawing in logical units for both the widget and renderPng(), so the exported picture
 * has the same layout as the screen. The code is built once from the payload in the constructor.
 */
#include "components/mine/personal_qr_image.h"

#include "components/mine/mine_style.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

PersonalQrImage::PersonalQrImage(const QString &payload, QWidget *parent)
    : QWidget(parent)
    , m_code(payload)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-personal-qr-image"));
    setFixedSize(s.home.qrAreaSize, s.home.qrAreaSize);
}

void PersonalQrImage::paintArea(QPainter &painter) const
{
    const MineStyle &s = MineStyle::standard();
    const QRectF box(0, 0, s.home.qrAreaSize, s.home.qrAreaSize);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(s.hairline, s.home.qrBorder));
    // A pen is centred on its path; moving the path in by half a pixel keeps a border 1 wide
    // inside the box.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    // Centres the code: an area of 200 and a code of 176 leave 12 on each side.
    const qreal inset = (s.home.qrAreaSize - s.home.qrCodeSize) / 2.0;
    const QRectF codeBox = box.adjusted(inset, inset, -inset, -inset);
    if (m_code.isEmpty()) {
        painter.setPen(s.muted);
        painter.setFont(s.home.body.font);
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
    const MineStyle &s = MineStyle::standard();
    const int pixels = qRound(s.home.qrAreaSize * s.home.qrPixelRatio);
    QImage image(pixels, pixels, QImage::Format_RGB32);
    QByteArray png;
    if (image.isNull())
        return png;
    // Lets paintArea() keep its logical units: at ratio 3, an area of 200 fills 600 pixels.
    image.setDevicePixelRatio(s.home.qrPixelRatio);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        paintArea(painter);
    }
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}
