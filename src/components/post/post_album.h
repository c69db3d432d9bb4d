#pragma once

#include "components/common/nuvo_overlay.h"
#include "viewmodels/post/post_album_args.h"
#include "viewmodels/post/post_media_source.h"

#include <QPointer>

#include <memory>

class ImageLoader;
class NuvoImageAlbum;
class PostAlbumController;

// A post's images full screen over the window: the shared album with "另存为图片"; a click outside the picture
// does not close it. It closes itself when the session or the media repository changes; what it reads of the
// session comes from the media source.
class PostAlbum final : public NuvoOverlay {
    Q_OBJECT

public:
    PostAlbum(QWidget *anchor, const PostMediaSource &media, PostAlbumArgs args, ImageLoader *loader = nullptr);
    ~PostAlbum() override;

    // Shows the album and completes once it closed.
    static QCoro::Task<void> show(
        QPointer<QWidget> anchor, PostMediaSource media, PostAlbumArgs args, ImageLoader *loader = nullptr);

    [[nodiscard]] PostAlbumController *controller() const { return m_controller; }
    [[nodiscard]] NuvoImageAlbum *album() const { return m_album; }

    // The album shown last and still open (tests and screenshots).
    [[nodiscard]] static PostAlbum *current();

protected:
    [[nodiscard]] QRect contentRect() const override { return rect(); }
    void layoutContent() override;

private:
    PostAlbumController *m_controller = nullptr;
    NuvoImageAlbum *m_album = nullptr;
};
