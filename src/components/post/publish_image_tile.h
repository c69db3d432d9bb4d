#pragma once

#include "components/post/publish_image_grid_item.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class PublishImageUploadOverlay;
class QToolButton;

// One square tile of the publish editor's grid: the prepared image (tap opens it full screen) when one is given,
// else the local picture decoded at 480 by 480; the upload cover while it is not uploaded; a delete button at the
// top right ("delete-post-image-<id>").
class PublishImageTile final : public QWidget {
    Q_OBJECT

public:
    PublishImageTile(const PublishImageGridItem &item, QWidget *parent = nullptr);

    void setItem(const PublishImageGridItem &item);
    void setActionsEnabled(bool enabled);
    [[nodiscard]] int localId() const { return m_item.localId; }

Q_SIGNALS:
    void deleteRequested(int localId);
    void retryRequested(int localId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildOverlay();
    void rebuildPrepared();
    void place();

    PublishImageGridItem m_item;
    QImage m_thumbnail;
    QPointer<QWidget> m_prepared;
    PublishImageUploadOverlay *m_overlay = nullptr;
    QToolButton *m_delete = nullptr;
    bool m_actionsEnabled = true;
};
