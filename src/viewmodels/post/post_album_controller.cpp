/*
 * Runs a post's album while it is open: tells which images can be saved, saves them, and closes
 * once the session or repository is no longer the one from opening. save() starts a keyed action
 * whose body, saveBody(), hands the saver a request with two callbacks, isActive() and mayWrite();
 * the latter reads the post again and closes the album if the image is gone. Failures the body
 * does not handle itself end in saveFailed(). The media set in m_args stays as it was at opening.
 */
#include "viewmodels/post/post_album_controller.h"

#include "api/client/api_exception.h"
#include "api/media/post_media_repository.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_saver.h"
#include "viewmodels/post/post_media_fresh_read.h"

#include <QPointer>
#include <QUrl>

namespace {

// The pointer goes into the caller's list, so it holds only while that set lives unchanged; null
// for an unknown id.
const PostMedia *postAlbumImage(const PostMediaSet &set, const QString &assetId)
{
    for (const PostMedia &image : set.images) {
        if (image.assetId == assetId)
            return &image;
    }
    return nullptr;
}

} // namespace

// The base copies sessionIdentity out of environment before the members are initialised, so moving
// environment into m_environment afterwards takes nothing from it.
PostAlbumController::PostAlbumController(PostAlbumArgs args, PostAlbumEnvironment environment, QObject *parent)
    : ScreenStateHolder<PostAlbumState>(
        PostAlbumState {}, environment.sessionIdentity, std::chrono::milliseconds(0), {}, parent)
    , m_args(std::move(args))
    , m_environment(std::move(environment))
{
    // A save ends unseen once the album closes or the repository it was opened with is replaced.
    setActionScope([this]() -> std::function<bool()> { return [this] { return isActive(); }; });
}

bool PostAlbumController::isActive() const
{
    return !state().closing && m_environment.sessionIdentity() == m_args.sessionIdentity
        && m_environment.repository() == m_args.repository;
}

bool PostAlbumController::canSave(const QString &assetId) const
{
    const PostMedia *image = postAlbumImage(m_args.mediaSet, assetId);
    if (!image)
        return false;
    const QUrl url(image->downloadUrl, QUrl::StrictMode);
    return url.isValid() && url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty();
}

void PostAlbumController::close()
{
    if (state().closing)
        return;
    // State first, signal second: a slot that calls close() or isActive() already finds the album
    // closing.
    setState(PostAlbumState { true });
    Q_EMIT closeRequested();
}

void PostAlbumController::checkSession()
{
    if (!state().closing && !isActive())
        close();
}

QCoro::Task<bool> PostAlbumController::mayWrite(QString assetId, QString downloadUrl)
{
    if (!isActive())
        co_return false;
    QPointer<PostAlbumController> self(this);
    // Copies in the coroutine's frame: the second read below may start after the controller is
    // gone and must not touch members.
    const std::shared_ptr<PostMediaRepository> repository = m_args.repository;
    const qint64 postId = m_args.postId;
    auto reading = readFreshPostMedia(repository, postId);
    PostMediaSet fresh = co_await std::move(reading);
    if (fresh.available && !fresh.complete) {
        auto detail = repository->fetchDetail(postId);
        fresh = co_await std::move(detail);
    }
    if (!self || !self->isActive())
        co_return false;
    const PostMedia *image = postAlbumImage(fresh, assetId);
    // An image that kept its id but got another download address is refused as well, since the
    // saver holds the old one.
    if (fresh.available && image && image->downloadUrl == downloadUrl)
        co_return true;
    // The image left the post, or may no longer be seen.
    self->close();
    co_return false;
}

void PostAlbumController::showActionError(const QString &message)
{
    m_environment.showToast(message);
}

void PostAlbumController::saveFailed(const ScreenActionFailure &failure)
{
    try {
        std::rethrow_exception(failure.error);
    } catch (const ApiException &error) {
        // 401, 403 and 404 mean the image may no longer be shown; a 500, or an error without a
        // status, settles nothing and leaves the album open.
        const std::optional<int> status = error.statusCode();
        if (status == 401 || status == 403 || status == 404)
            close();
        else
            showActionError(kUnconfirmedToast);
    } catch (const ClientError &error) {
        // A refusal the settings cannot lift says why; any other failure of the save says the same.
        showActionError(ChatAttachmentErrors::isSaveDenied(error) ? error.message() : kSaveFailedToast);
    } catch (...) {
        showActionError(kSaveFailedToast);
    }
}

QCoro::Task<void> PostAlbumController::save(QString assetId)
{
    if (!isActive())
        co_return;
    auto body = [this, assetId](ScreenAction &action) { return saveBody(action, assetId); };
    co_await runKeyedAction(QStringLiteral("save:%1").arg(assetId), std::move(body),
        [this](const ScreenActionFailure &failure) { saveFailed(failure); });
}

QCoro::Task<void> PostAlbumController::saveBody(ScreenAction &action, QString assetId)
{
    const PostMedia *image = postAlbumImage(m_args.mediaSet, assetId);
    if (!image)
        co_return;
    // Counts from one for the toast: the pointer's distance from the list's start is 2 for the
    // third image, which reads 3.
    const int position = int(image - m_args.mediaSet.images.constData()) + 1;
    const QString downloadUrl = image->downloadUrl;
    QPointer<PostAlbumController> self(this);
    ChatAttachmentSaveRequest request;
    request.fileName = QStringLiteral("post-%1-%2").arg(m_args.postId).arg(assetId);
    request.isImage = true;
    request.url = QUrl(downloadUrl);
    // The saver may ask after the controller was destroyed; the QPointer is then null and the
    // write is refused.
    request.canWrite = [self, assetId, downloadUrl]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto checking = self->mayWrite(assetId, downloadUrl);
        co_return co_await std::move(checking);
    };
    request.isActive = [self] { return self && self->isActive(); };
    request.maxBytes = kSaveLimitBytes;
    QString deniedMessage;
    try {
        const auto saveImage = m_environment.saveImage;
        const bool written = co_await action.wait(saveImage(std::move(request)));
        if (written)
            m_environment.showToast(QStringLiteral("已保存第%1张图片").arg(position));
        co_return;
    } catch (const ClientError &error) {
        // Only a refusal the settings may lift goes on to the dialog; the rest is the failure's.
        if (!ChatAttachmentErrors::isSaveDenied(error) || !error.settingsMayGrant())
            throw;
        // Only the message is taken along, because C++ allows no co_await inside a catch block;
        // the dialog has to wait until after it.
        deniedMessage = error.message();
    }
    action.ensureCurrent();
    if (!m_environment.askOpenSettings)
        co_return;
    const auto askOpenSettings = m_environment.askOpenSettings;
    const bool open = co_await action.wait(askOpenSettings(deniedMessage));
    if (open && m_environment.openSettings)
        m_environment.openSettings();
}
