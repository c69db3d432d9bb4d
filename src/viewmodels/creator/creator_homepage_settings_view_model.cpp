/*
 * Loads and saves the homepage settings through the repository and publishes each stage as the
 * holder's AsyncValue. A save shows loading over the present record, then the server's answer or
 * the error, provided the holder is still alive and the session is the one it began with. Apart
 * from that state, the caller always gets the saved record or the exception.
 */
#include "viewmodels/creator/creator_homepage_settings_view_model.h"

#include "api/mine/creator_profile_repository.h"

#include <QPointer>

CreatorHomepageSettingsViewModel::CreatorHomepageSettingsViewModel(std::shared_ptr<CreatorProfileRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<CreatorHomepageSettings> CreatorHomepageSettingsViewModel::fetchForSession()
{
    // A local copy keeps the repository alive across the await, even if the holder is destroyed
    // meanwhile.
    const std::shared_ptr<CreatorProfileRepository> repository = m_repository;
    auto reading = repository->fetchCreatorHomepageSettings();
    co_return co_await std::move(reading);
}

QCoro::Task<void> CreatorHomepageSettingsViewModel::refresh()
{
    auto loading = refreshForCurrentSession();
    co_await std::move(loading);
}

QCoro::Task<CreatorHomepageSettings> CreatorHomepageSettingsViewModel::save(std::optional<QString> coverAssetId,
    QString cropRatio, std::optional<qint64> entryCommunityId, qint64 version, QList<qint64> featuredPostIds,
    CreatorSocialLinks socialLinks)
{
    const QPointer<CreatorHomepageSettingsViewModel> self(this);
    // Taken before loading is set, so a failure can put its error over the record from before the
    // save.
    const AsyncValue<CreatorHomepageSettings> present = state();
    const SessionIdentity identity = currentSessionIdentity();
    setState(AsyncValue<CreatorHomepageSettings>::loading(present));
    const std::shared_ptr<CreatorProfileRepository> repository = m_repository;
    std::exception_ptr failure;
    try {
        auto saving = repository->updateCreatorHomepageSettings(std::move(coverAssetId), std::move(cropRatio),
            entryCommunityId, version, std::move(featuredPostIds), std::move(socialLinks));
        const CreatorHomepageSettings saved = co_await std::move(saving);
        if (self && self->isCurrentSession(identity))
            self->setState(AsyncValue<CreatorHomepageSettings>::data(saved));
        co_return saved;
    } catch (...) {
        // Only stored here; the state is set first and the caller gets the exception last.
        failure = std::current_exception();
    }
    if (self && self->isCurrentSession(identity))
        self->setState(AsyncValue<CreatorHomepageSettings>::error(failure).copyWithPrevious(present));
    std::rethrow_exception(failure);
}
