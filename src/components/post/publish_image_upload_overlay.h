#pragma once

#include "components/post/publish_image_grid_item.h"

#include <QWidget>

class NuvoSpinner;

// The dark cover of an image that is not uploaded: "等待上传", the upload's progress, or "点击重试" after a
// failure. Its object name is "post-image-<id>-<state>", so a new cover is made whenever the state changes.
class PublishImageUploadOverlay final : public QWidget {
    Q_OBJECT

public:
    PublishImageUploadOverlay(const PublishImageGridItem &item, QWidget *parent = nullptr);

    void setProgress(double progress);
    void setInteractive(bool interactive) { m_interactive = interactive; }

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PublishImageGridItem::Status m_status;
    double m_progress = 0;
    bool m_interactive = true;
    NuvoSpinner *m_spinner = nullptr;
};
