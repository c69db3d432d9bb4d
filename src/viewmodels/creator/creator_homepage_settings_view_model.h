#pragma once

#include "api/mine/creator_homepage_settings.h"
#include "stores/auth/session_isolated_async_notifier.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CreatorProfileRepository;

// The signed-in creator's homepage settings (cover, pinned works, links, entry community), kept for the process
// and loaded once per session identity; the sign-out invalidates it.
class CreatorHomepageSettingsViewModel final : public SessionIsolatedAsyncNotifier<CreatorHomepageSettings> {
    Q_OBJECT

public:
    explicit CreatorHomepageSettingsViewModel(std::shared_ptr<CreatorProfileRepository> repository);

    // The versioned save, as CreatorHomepageViewModel::save; answers the server's record.
    [[nodiscard]] QCoro::Task<CreatorHomepageSettings> save(std::optional<QString> coverAssetId, QString cropRatio,
        std::optional<qint64> entryCommunityId, qint64 version, QList<qint64> featuredPostIds,
        CreatorSocialLinks socialLinks);
    // Loads again for the current session identity; completes when that load has finished.
    [[nodiscard]] QCoro::Task<void> refresh();

protected:
    [[nodiscard]] QCoro::Task<CreatorHomepageSettings> fetchForSession() override;

private:
    std::shared_ptr<CreatorProfileRepository> m_repository;
};
