#pragma once

#include "components/common/album_swipe.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include "platform/images/image_loader.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_zoom_pan_view.h"

// One page of the album: the picture decoded at most 1440 by 1440 in a zoom and pan viewer; on failure
// "图片暂时无法查看" with a "重试" button. A click closes the album; a long press, a right click or the menu key
// saves; a mostly horizontal drag of the unzoomed picture swipes.
class NuvoAlbumPage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFailedText = QStringLiteral("图片暂时无法查看");
    static inline const QString kRetryText = QStringLiteral("重试");

    NuvoAlbumPage(QString url, ImageLoader *loader, QWidget *parent = nullptr);

    [[nodiscard]] int retryCount() const { return m_retryCount; }
    [[nodiscard]] NuvoNetworkImage *image() const { return m_image; }
    [[nodiscard]] NuvoZoomPanView *viewer() const { return m_viewer; }
    // Zoom of the page's viewer; a zoomed page pans instead of swiping.
    void setZoom(qreal zoom);

Q_SIGNALS:
    void tapped();
    void saveRequested();
    void swiped(int step);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();

    QString m_url;
    QPointer<ImageLoader> m_loader;
    int m_retryCount = 0;
    QPointer<NuvoNetworkImage> m_image;
    QPointer<NuvoZoomPanView> m_viewer;
};
