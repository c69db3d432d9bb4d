#pragma once

#include "viewmodels/post/post_media_grid_view.h"
#include "viewmodels/post/post_media_source.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class Clock;
class ClockTimer;
class ImageLoader;
class PostMediaGridController;
class PostMediaTile;
class QAbstractScrollArea;
class QPushButton;

// A post's image block wherever a post is shown: up to nine tiles, the status line and the album opening.
// It follows the session's post media loader through the media source and holds its post only while it
// overlaps the enclosing scroll area's viewport (or the screen), checked at most every 50 ms while scrolling.
class PostMediaGrid final : public QWidget {
    Q_OBJECT

public:
    PostMediaGrid(PostMediaSource media, PostMediaGridContent content, QWidget *parent = nullptr);
    ~PostMediaGrid() override;

    void setContent(PostMediaGridContent content);
    // Tests hand in their own picture loader; by default the tiles draw from the nearest loader scope.
    void setImageLoader(ImageLoader *loader);

    [[nodiscard]] PostMediaGridController *controller() const { return m_controller.get(); }
    [[nodiscard]] QList<PostMediaTile *> tiles() const { return m_tiles; }
    [[nodiscard]] QPushButton *statusButton() const { return m_status; }
    [[nodiscard]] QPushButton *unavailableButton() const { return m_unavailable; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Runs the visibility check now (tests; the block schedules its own).
    void checkVisibility();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void render(const PostMediaGridView &view);
    void layoutChildren();
    void followScrollArea();
    void queueVisibilityCheck();
    void scrolled();

    std::unique_ptr<PostMediaGridController> m_controller;
    std::unique_ptr<ClockTimer> m_visibilityTimer;
    QPointer<ImageLoader> m_imageLoader;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QList<QMetaObject::Connection> m_scrollConnections;
    QList<PostMediaTile *> m_tiles;
    QPushButton *m_status = nullptr;
    QPushButton *m_unavailable = nullptr;
    bool m_checkQueued = false;
};
