#pragma once

#include "models/share/share_link.h"
#include "models/share/share_target.h"
#include "platform/share/share_system.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class ShareRepository;
struct SharePresentation;

// What the share screens call: link creation, the share events (best effort, never awaited) and the hand-over
// of links and posters to the platform share bridge. Holds no state of its own.
class ShareService final {
public:
    // The events the client records, by event type and share mode.
    static inline const QString kCopyLinkEvent = QStringLiteral("copy_link");
    static inline const QString kSystemShareIntentEvent = QStringLiteral("system_share_intent");
    static inline const QString kPosterSaveEvent = QStringLiteral("poster_save");
    static inline const QString kLinkMode = QStringLiteral("link");
    static inline const QString kPosterMode = QStringLiteral("poster");

    // defaultThumbnailUrl: the product's share-card image, for links whose presentation has no https picture.
    ShareService(std::shared_ptr<ShareRepository> repository, std::shared_ptr<ShareSystem> system,
        QString defaultThumbnailUrl);

    // The repository's link, unchanged; failures pass through.
    [[nodiscard]] QCoro::Task<ShareLink> createLink(ShareTarget target) const;
    // Starts recording the event for the link and returns at once; every failure is dropped.
    void recordIntent(const ShareLink &link, const QString &eventType, const QString &shareMode) const;
    // The link to a WeChat chat; records "system_share_intent" ("link") only once the bridge accepted it.
    [[nodiscard]] QCoro::Task<void> shareLink(ShareLink link) const;
    // A poster image to the platform; records "system_share_intent" ("poster") only once the bridge accepted it.
    [[nodiscard]] QCoro::Task<void> sharePoster(
        ShareLink link, QByteArray pngBytes, QString fileName, SharePlatform platform, WechatShareTarget target) const;

    // The first of the image and avatar URL that, trimmed, is an https URL (normalised); else the default.
    [[nodiscard]] static QString thumbnailUrl(const SharePresentation &presentation, const QString &defaultUrl);

private:
    std::shared_ptr<ShareRepository> m_repository;
    std::shared_ptr<ShareSystem> m_system;
    QString m_defaultThumbnailUrl;
};
