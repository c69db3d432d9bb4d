#pragma once

#include "components/share/share_qr_code.h"

#include <QByteArray>
#include <QWidget>

// The personal QR area: a white 200 by 200 box with a thin border holding the 176 square code of the payload
// (object name "mine-personal-qr-image"). An empty payload (an ID the code cannot carry) shows a note instead.
class PersonalQrImage final : public QWidget {
    Q_OBJECT

public:
    explicit PersonalQrImage(const QString &payload, QWidget *parent = nullptr);

    [[nodiscard]] const ShareQrCode &code() const { return m_code; }
    // The area drawn at pixel ratio 3 (600 by 600 pixels) as PNG; empty when it cannot be encoded.
    [[nodiscard]] QByteArray renderPng() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintArea(QPainter &painter) const;

    ShareQrCode m_code;
};
