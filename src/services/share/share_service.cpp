/*
 * Hands share links and posters to the platform bridge, asks the repository for new links and
 * records share events on the side. In both share calls the bridge is awaited first and the event
 * is started only when it returns without an error, so a failed hand-over reaches the caller and
 * records nothing. Event tasks run detached, and their failures are dropped.
 */
#include "services/share/share_service.h"

#include "api/share/share_repository.h"
#include "async/fire_and_forget.h"
#include "models/share/share_presentation.h"
#include "utils/text.h"

#include <QUrl>

namespace {

// Holds the repository itself, so the event goes out even when the service is rebuilt meanwhile.
QCoro::Task<void> recordShareEvent(
    std::shared_ptr<ShareRepository> repository, qint64 shareId, QString eventType, QString shareMode)
{
    auto recording = repository->recordEvent(shareId, std::move(eventType), std::move(shareMode));
    co_await std::move(recording);
}

std::optional<QString> shareHttpsUrl(const QString &text)
{
    const QUrl url(Text::trim(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https"))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ShareService::ShareService(
    std::shared_ptr<ShareRepository> repository, std::shared_ptr<ShareSystem> system, QString defaultThumbnailUrl)
    : m_repository(std::move(repository))
    , m_system(std::move(system))
    , m_defaultThumbnailUrl(std::move(defaultThumbnailUrl))
{
}

QCoro::Task<ShareLink> ShareService::createLink(ShareTarget target) const
{
    auto creating = m_repository->createLink(std::move(target));
    co_return co_await std::move(creating);
}

void ShareService::recordIntent(const ShareLink &link, const QString &eventType, const QString &shareMode) const
{
    // The empty handler takes failures of the running task; the catch takes what is thrown while
    // it is being created or started.
    try {
        fireAndForget(recordShareEvent(m_repository, link.shareId, eventType, shareMode), [](std::exception_ptr) {});
    } catch (...) {
        // Events are best effort: a failure never reaches the share that caused it.
    }
}

QCoro::Task<void> ShareService::shareLink(ShareLink link) const
{
    // Locals keep both objects alive across the suspension, so nothing after the co_await reads a
    // member of this service.
    const std::shared_ptr<ShareRepository> repository = m_repository;
    const std::shared_ptr<ShareSystem> system = m_system;
    const QString thumbnail = thumbnailUrl(link.presentation, m_defaultThumbnailUrl);
    auto sharing = system->shareLink(
        SharePlatform::wechat, link.presentation.summary, thumbnail, link.presentation.title, link.shareUrl);
    co_await std::move(sharing);
    fireAndForget(recordShareEvent(repository, link.shareId, kSystemShareIntentEvent, kLinkMode),
        [](std::exception_ptr) {});
}

QCoro::Task<void> ShareService::sharePoster(
    ShareLink link, QByteArray pngBytes, QString fileName, SharePlatform platform, WechatShareTarget target) const
{
    const std::shared_ptr<ShareRepository> repository = m_repository;
    const std::shared_ptr<ShareSystem> system = m_system;
    auto sharing = system->sharePng(std::move(pngBytes), std::move(fileName), platform, target);
    co_await std::move(sharing);
    fireAndForget(recordShareEvent(repository, link.shareId, kSystemShareIntentEvent, kPosterMode),
        [](std::exception_ptr) {});
}

QString ShareService::thumbnailUrl(const SharePresentation &presentation, const QString &defaultUrl)
{
    // Order is preference: with an "http" image and an "https" avatar, the image is refused and
    // the avatar is returned. The default is returned as given, without the https test.
    for (const QString &candidate : { presentation.imageUrl, presentation.avatarUrl }) {
        if (const std::optional<QString> url = shareHttpsUrl(candidate))
            return *url;
    }
    return defaultUrl;
}
