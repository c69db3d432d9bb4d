#pragma once

#include "components/common/album_swipe.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include "platform/images/image_loader.h"
#include "components/common/nuvo_network_image.h"

// One page of the album: the picture decoded at most 1440 by 1440; on failure "图片暂时无法查看" with a
// "重试" button. A click closes the album, a right click saves, a mostly horizontal drag swipes.
class NuvoAlbumPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFailedText = QStringLiteral("图片暂时无法查看");
    static inline const QString kRetryText = QStringLiteral("重试");

    NuvoAlbumPage(QString url, ImageLoader *loader, QWidget *parent = nullptr);

    [[nodiscard]] int retryCount() const { return m_retryCount; }
    [[nodiscard]] NuvoNetworkImage *image() const { return m_image; }
    // Zoom of the page's viewer; a zoomed page pans instead of swiping.
    void setZoom(qreal zoom) { m_zoom = zoom; }

Q_SIGNALS:
    void tapped();
    void saveRequested();
    void swiped(int step);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();

    QString m_url;
    QPointer<ImageLoader> m_loader;
    int m_retryCount = 0;
    qreal m_zoom = 1;
    AlbumSwipe m_swipe;
    bool m_dragging = false;
    QPointer<NuvoNetworkImage> m_image;
};
