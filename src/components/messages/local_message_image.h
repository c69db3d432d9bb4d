#pragma once

#include "components/common/nuvo_network_image.h"

#include <QImage>
#include <QString>
#include <QWidget>

// A picture from a local file (an image I am sending), decoded once to 640 pixels wide whatever the file's
// size. A blank path shows the image placeholder icon, a file that cannot be read or decoded a broken-image
// mark.
class LocalMessageImage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDecodeWidth = 640;

    LocalMessageImage(const QString &path, NuvoBoxFit fit, QWidget *parent = nullptr);

    [[nodiscard]] const QImage &image() const { return m_image; }
    [[nodiscard]] bool isBroken() const { return m_broken; }
    // The file decoded to `width` pixels wide (height in proportion); null when it cannot be read.
    [[nodiscard]] static QImage decode(const QString &path, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NuvoBoxFit m_fit;
    QImage m_image;
    bool m_blank = false;
    bool m_broken = false;
};
