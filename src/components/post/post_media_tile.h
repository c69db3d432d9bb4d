#pragma once

#include "viewmodels/post/post_media_grid_view.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class ImageLoader;
class NuvoThumbnailImage;

// One tile of a post's image block: the picture (cropped, or whole for a lone adaptive image) with its
// failure view, or a placeholder icon, clipped to rounded corners. A click or Space/Enter opens the album.
class PostMediaTile final : public QAbstractButton {
    Q_OBJECT

public:
    explicit PostMediaTile(QWidget *parent = nullptr);

    // sizeCallback gets the natural size of the picture when it is the lone adaptive image.
    void setTile(const PostMediaGridTile &tile, std::function<void(QSize)> sizeCallback);
    void setLoader(ImageLoader *loader);

    [[nodiscard]] const PostMediaGridTile &tile() const { return m_tile; }
    [[nodiscard]] NuvoThumbnailImage *thumbnail() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildThumbnail(std::function<void(QSize)> sizeCallback);
    void fitThumbnail();

    PostMediaGridTile m_tile;
    QPointer<ImageLoader> m_loader;
    QPointer<NuvoThumbnailImage> m_thumbnail;
};
