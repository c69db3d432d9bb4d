#include "viewmodels/post/post_album_controller.h"

#include "api/client/api_exception.h"
#include "api/media/post_media_repository.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_saver.h"
#include "viewmodels/post/post_media_fresh_read.h"

#include <QPointer>
#include <QUrl>

namespace {

const PostMedia *postAlbumImage(const PostMediaSet &set, const QString &assetId)
{
    for (const PostMedia &image : set.images) {
        if (image.assetId == assetId)
            return &image;
    }
    return nullptr;
}

} // namespace

PostAlbumController::PostAlbumController(PostAlbumArgs args, PostAlbumEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_environment(std::move(environment))
{
}

bool PostAlbumController::isActive() const
{
    return !m_closing && m_environment.sessionIdentity() == m_args.sessionIdentity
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
    if (m_closing)
        return;
    m_closing = true;
    Q_EMIT closeRequested();
}

void PostAlbumController::checkSession()
{
    if (!m_closing && !isActive())
        close();
}

QCoro::Task<bool> PostAlbumController::mayWrite(QString assetId, QString downloadUrl)
{
    if (!isActive())
        co_return false;
    QPointer<PostAlbumController> self(this);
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
    if (fresh.available && image && image->downloadUrl == downloadUrl)
        co_return true;
    // The image left the post, or may no longer be seen.
    self->close();
    co_return false;
}

QCoro::Task<void> PostAlbumController::save(QString assetId)
{
    const PostMedia *image = postAlbumImage(m_args.mediaSet, assetId);
    if (!image || !isActive())
        co_return;
    const int position = int(image - m_args.mediaSet.images.constData()) + 1;
    const QString downloadUrl = image->downloadUrl;
    QPointer<PostAlbumController> self(this);
    ChatAttachmentSaveRequest request;
    request.fileName = QStringLiteral("post-%1-%2").arg(m_args.postId).arg(assetId);
    request.isImage = true;
    request.url = QUrl(downloadUrl);
    request.canWrite = [self, assetId, downloadUrl]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto checking = self->mayWrite(assetId, downloadUrl);
        co_return co_await std::move(checking);
    };
    request.isActive = [self] { return self && self->isActive(); };
    request.maxBytes = kSaveLimitBytes;
    const auto active = [self] { return self && self->isActive(); };
    bool settingsWanted = false;
    QString deniedMessage;
    try {
        auto saving = m_environment.saveImage(std::move(request));
        const bool written = co_await std::move(saving);
        if (written && active())
            self->m_environment.showToast(QStringLiteral("已保存第%1张图片").arg(position));
        co_return;
    } catch (const ApiException &error) {
        if (!active())
            co_return;
        const std::optional<int> status = error.statusCode();
        if (status == 401 || status == 403 || status == 404)
            self->close();
        else
            self->m_environment.showToast(kUnconfirmedToast);
        co_return;
    } catch (const ClientError &error) {
        if (!active())
            co_return;
        if (!ChatAttachmentErrors::isSaveDenied(error)) {
            self->m_environment.showToast(kSaveFailedToast);
            co_return;
        }
        if (!error.settingsMayGrant()) {
            self->m_environment.showToast(error.message());
            co_return;
        }
        settingsWanted = true;
        deniedMessage = error.message();
    } catch (...) {
        if (active())
            self->m_environment.showToast(kSaveFailedToast);
        co_return;
    }
    if (!settingsWanted || !self->m_environment.askOpenSettings)
        co_return;
    auto asking = self->m_environment.askOpenSettings(deniedMessage);
    const bool open = co_await std::move(asking);
    if (open && active() && self->m_environment.openSettings)
        self->m_environment.openSettings();
}
