#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// The modules of one QR code (error correction M), without a quiet zone.
class ShareQrCode final {
public:
    ShareQrCode() = default;
    // An empty code when the text cannot be encoded (empty, or too long for a QR code).
    explicit ShareQrCode(const QString &text);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool isEmpty() const { return m_width == 0; }
    // Modules per side.
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] bool dark(int x, int y) const { return m_modules.at(y * m_width + x); }

    // Fills the largest centred square of the box with the dark modules; nothing for an empty code.
    void paint(QPainter &painter, const QRectF &box, const QColor &colour) const;

private:
    QString m_text;
    int m_width = 0;
    QVector<bool> m_modules;
};
