#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct CreatorHomepage;
struct CreatorHomepageSettings;
struct CreatorSocialLinks;

// The signed-in creator's homepage and its settings. Writes carry "If-Match" with the version the caller saw in
// double quotes; a stale one is the server's business error, neither retried nor re-read here. Failures are the
// network client's ApiException.
class CreatorProfileRepository {
public:
    virtual ~CreatorProfileRepository() = default;

    // GET "/me/creator-homepage".
    [[nodiscard]] virtual QCoro::Task<CreatorHomepage> fetchCreatorHomepage() = 0;
    // PATCH "/me/creator-homepage" with the intro trimmed and the featured posts in the caller's order.
    [[nodiscard]] virtual QCoro::Task<CreatorHomepage> updateCreatorHomepage(
        qint64 expectedVersion, QList<qint64> featuredPostIds, QString intro)
        = 0;
    // GET "/me/creator-homepage-settings".
    [[nodiscard]] virtual QCoro::Task<CreatorHomepageSettings> fetchCreatorHomepageSettings() = 0;
    // PATCH "/me/creator-homepage-settings"; the cover asset and the entry community are sent only when given.
    [[nodiscard]] virtual QCoro::Task<CreatorHomepageSettings> updateCreatorHomepageSettings(
        std::optional<QString> coverAssetId, QString coverCropRatio, std::optional<qint64> entryCommunityId,
        qint64 expectedVersion, QList<qint64> featuredPostIds, CreatorSocialLinks socialLinks)
        = 0;
};
