/*
 * Loads and saves one privacy setting, turning API values into PostVisibility and back. A save
 * remembers its session before the request and publishes the outcome only if that session is still
 * current.
 */
#include "viewmodels/mine/post_visibility_view_model.h"

#include "api/mine/mine_privacy_repository.h"

PostVisibilityViewModel::PostVisibilityViewModel(std::shared_ptr<MinePrivacyRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<PostVisibility> PostVisibilityViewModel::fetchForSession()
{
    // This copy keeps the repository alive until the request ends, even if the notifier is
    // disposed first.
    const auto repository = m_repository;
    auto request = repository->fetchSettings();
    const MinePrivacySettings settings = co_await std::move(request);
    co_return PostVisibilities::fromApiValue(settings.postVisibility);
}

QCoro::Task<void> PostVisibilityViewModel::save(PostVisibility visibility)
{
    const QPointer<PostVisibilityViewModel> self(this);
    // Taken before loading replaces it, as the error state below needs it.
    const AsyncValue<PostVisibility> previous = state();
    const SessionIdentity identity = currentSessionIdentity();
    setState(AsyncValue<PostVisibility>::loading(previous));
    const auto repository = m_repository;
    std::optional<MinePrivacySettings> settings;
    try {
        auto request = repository->updatePostVisibility(PostVisibilities::apiValue(visibility));
        settings = co_await std::move(request);
    } catch (...) {
        if (self && self->isCurrentSession(identity))
            self->setState(AsyncValue<PostVisibility>::error(std::current_exception()).copyWithPrevious(previous));
        // Rethrown even when the session has changed, so the caller always learns of the failure.
        throw;
    }
    if (self && self->isCurrentSession(identity))
        self->setState(AsyncValue<PostVisibility>::data(PostVisibilities::fromApiValue(settings->postVisibility)));
}
