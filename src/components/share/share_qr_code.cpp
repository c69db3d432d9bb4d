#include "components/share/share_qr_code.h"

#include "utils/system_library.h"

#include <QPainter>
#include <QImage>

#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The encoder's functions, taken from the system's libqrencode when the first code is drawn: only the share and
// group QR screens draw codes, so a start loads none of it. A library that cannot be had gives empty codes.
struct QrEncoderFunctions final {
    decltype(&QRcode_encodeString8bit) encode = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

[[noreturn]] void failQrEncoderLoad(const std::string &message)
{
    throw std::runtime_error("QR encoder: " + message);
}

// Resolved once; a failed load returns nothing and the next code tries again. The library stays loaded for good.
const QrEncoderFunctions *qrEncoder()
{
    try {
        static const QrEncoderFunctions functions = [] {
            SystemLibrary library(QStringLiteral("qrencode"), 4, &failQrEncoderLoad);
            QrEncoderFunctions f;
            library.resolve("QRcode_encodeString8bit", f.encode);
            library.resolve("QRcode_free", f.free);
            return f;
        }();
        return &functions;
    } catch (const std::runtime_error &error) {
        qWarning("%s", error.what());
        return nullptr;
    }
}

struct QrCodeFree final {
    void operator()(QRcode *code) const { qrEncoder()->free(code); }
};

} // namespace

ShareQrCode::ShareQrCode(const QString &text)
    : m_text(text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return;
    const QrEncoderFunctions *encoder = qrEncoder();
    if (!encoder)
        return;
    const std::unique_ptr<QRcode, QrCodeFree> code(encoder->encode(utf8.constData(), 0, QR_ECLEVEL_M));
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
