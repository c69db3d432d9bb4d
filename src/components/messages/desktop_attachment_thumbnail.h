#pragma once

#include <QImage>
#include <QWidget>

// The 36 by 36 picture of a staged attachment: an image file cover-fitted with rounded corners (an image
// icon on a tinted square when it cannot be decoded), else a document icon.
class DesktopAttachmentThumbnail final : public QWidget {
    Q_OBJECT

public:
    DesktopAttachmentThumbnail(bool isImage, const QString &path, QWidget *parent = nullptr);

    [[nodiscard]] bool showsImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isImage;
    QImage m_image;
};
