/*
 * Builds the full-screen album overlay and joins three parts: the shared image view, the
 * controller that saves and closes, and the media source that reports session changes. Closing
 * from the view goes through the controller, whose closeRequested ends the overlay with finish().
 * show() waits for that result and then tells the controller too, which covers an overlay that was
 * ended without it.
 */
#include "components/post/post_album.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_image_album.h"
#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_toast.h"
#include "viewmodels/post/post_album_controller.h"

namespace {

QPointer<PostAlbum> g_currentPostAlbum;

} // namespace

PostAlbum::PostAlbum(QWidget *anchor, const PostMediaSource &media, PostAlbumArgs args, ImageLoader *loader)
    : NuvoOverlay(anchor, NuvoImageStyle::standard().viewerBackground)
{
    setObjectName(QStringLiteral("post-album"));
    setBarrierDismissible(false);
    // Becomes null once the album is destroyed; a callback run after that shows nothing or answers
    // false.
    const QPointer<PostAlbum> self(this);
    // The save dialog opens over the album.
    PostAlbumEnvironment environment = media.albumEnvironment(QPointer<QWidget>(this));
    environment.showToast = [self](const QString &message) {
        if (self)
            NuvoToast::show(self, message);
    };
    environment.askOpenSettings = [self](QString message) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = NuvoAlertDialog::confirm(
            self, PostAlbumController::kPermissionTitle, std::move(message), QStringLiteral("打开设置"));
        co_return co_await std::move(asking);
    };
    m_controller = new PostAlbumController(std::move(args), std::move(environment), this);
    connect(m_controller, &PostAlbumController::closeRequested, this, [this] { finish(std::nullopt); });

    NuvoImageAlbum::Options options;
    // args was moved into the controller above, so the images and the first id are read back from
    // there; the parameter may be empty by now.
    const PostAlbumArgs &shown = m_controller->args();
    for (const PostMedia &image : shown.mediaSet.images)
        options.images.append({ image.assetId, image.previewDisplayUrl() });
    options.initialId = shown.initialAssetId;
    options.onClose = [controller = QPointer<PostAlbumController>(m_controller)] {
        if (controller)
            controller->close();
    };
    options.onSave = [controller = QPointer<PostAlbumController>(m_controller)](QString id) -> QCoro::Task<void> {
        if (!controller)
            co_return;
        auto saving = controller->save(std::move(id));
        co_await std::move(saving);
    };
    options.saveLabel = PostAlbumController::kSaveLabel;
    options.canSave = [controller = QPointer<PostAlbumController>(m_controller)](const QString &id) {
        return controller && controller->canSave(id);
    };
    m_album = new NuvoImageAlbum(std::move(options), this);
    if (loader)
        m_album->setLoader(loader);

    // The album is passed as the context of the callback, which uses m_controller unchecked, so
    // this has to come after the controller is made.
    media.followSession(this, [this] { m_controller->checkSession(); });
    // A later album takes the place of an earlier one; the QPointer clears itself when the album
    // is deleted.
    g_currentPostAlbum = this;
}

PostAlbum::~PostAlbum() = default;

PostAlbum *PostAlbum::current()
{
    return g_currentPostAlbum;
}

void PostAlbum::layoutContent()
{
    m_album->setGeometry(rect());
    // Each layout gives the image view the keyboard focus, so that key presses reach it first.
    m_album->setFocus();
}

// Anchor, media and args are taken by value, because the coroutine can still be waiting after the
// caller's own objects are gone. The loader is a plain pointer and is handed to the album before
// the first wait.
QCoro::Task<void> PostAlbum::show(
    QPointer<QWidget> anchor, PostMediaSource media, PostAlbumArgs args, ImageLoader *loader)
{
    if (!anchor)
        co_return;
    auto *album = new PostAlbum(anchor, media, std::move(args), loader);
    // The controller is a child of the album and may be deleted with it before the wait ends,
    // hence the weak pointer.
    QPointer<PostAlbumController> controller(album->controller());
    auto closing = album->result();
    (void)co_await std::move(closing);
    // Escape on the overlay closes it as a back gesture would.
    if (controller)
        controller->close();
}
