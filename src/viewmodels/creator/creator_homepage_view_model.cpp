/*
 * Loads the creator homepage and saves it under a version, with the repository doing the requests
 * and the inherited state carrying the result. The save returns no record: a caller reads the new
 * one from the state, or catches the exception that is rethrown after the error state is set.
 */
#include "viewmodels/creator/creator_homepage_view_model.h"

#include "api/mine/creator_profile_repository.h"

#include <QPointer>

CreatorHomepageViewModel::CreatorHomepageViewModel(std::shared_ptr<CreatorProfileRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<CreatorHomepage> CreatorHomepageViewModel::fetchForSession()
{
    const std::shared_ptr<CreatorProfileRepository> repository = m_repository;
    auto reading = repository->fetchCreatorHomepage();
    co_return co_await std::move(reading);
}

QCoro::Task<void> CreatorHomepageViewModel::save(qint64 version, QList<qint64> featuredPostIds, QString intro)
{
    const QPointer<CreatorHomepageViewModel> self(this);
    const AsyncValue<CreatorHomepage> present = state();
    // Remembered before the await and compared after it, so an answer for one account can't
    // overwrite the state of the next.
    const SessionIdentity identity = currentSessionIdentity();
    setState(AsyncValue<CreatorHomepage>::loading(present));
    const std::shared_ptr<CreatorProfileRepository> repository = m_repository;
    std::exception_ptr failure;
    try {
        auto saving = repository->updateCreatorHomepage(version, std::move(featuredPostIds), std::move(intro));
        const CreatorHomepage saved = co_await std::move(saving);
        // The holder may be gone by now, so the QPointer is tested before any member is used.
        if (self && self->isCurrentSession(identity))
            self->setState(AsyncValue<CreatorHomepage>::data(saved));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->isCurrentSession(identity))
        self->setState(AsyncValue<CreatorHomepage>::error(failure).copyWithPrevious(present));
    std::rethrow_exception(failure);
}
