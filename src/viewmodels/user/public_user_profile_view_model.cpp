/*
 * Loads a user's profile and posts through one PagedStore and turns the outcome into view state. A
 * request without a cursor fetches the profile, leaves it in a slot shared with the view model and
 * hands its recent posts on as the first page. load() and refresh() wait for the store and then
 * call settleFirstPage(), which replaces the whole state, while showAll() and loadMore() change a
 * copy of it. After a wait the members are touched only if a QPointer shows that the view model
 * still exists; a local shared pointer keeps the store alive meanwhile.
 */
#include "viewmodels/user/public_user_profile_view_model.h"

#include "api/profile/public_user_profile_repository.h"
#include "api/profile/public_user_profile_repository_providers.h"
#include "providers/provider_container.h"
#include "constants/routes/app_routes.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/user/public_user_profile_labels.h"

#include <QPointer>

namespace {

QString publicProfilePostKey(const FeedPost &post)
{
    return QString::number(post.id);
}

// The first page is the profile itself (its recent posts); later pages are the user's posts after the cursor.
QCoro::Task<PagedPage> publicProfilePage(std::shared_ptr<PublicUserProfileRepository> repository, qint64 userId,
    std::shared_ptr<std::optional<PublicUserProfile>> loaded, PageRequest request)
{
    if (!request.cursor) {
        auto fetching = repository->fetchProfile(userId);
        // A fetch that throws leaves the slot as it was, possibly with an earlier profile. That is
        // why settleFirstPage() also asks the store whether the page failed.
        const PublicUserProfile profile = co_await std::move(fetching);
        *loaded = profile;
        co_return pagedPageOf<FeedPost>(profile.recentPosts, &publicProfilePostKey);
    }
    auto fetching = repository->fetchPosts(userId, *request.cursor);
    const CursorPage<FeedPost> page = co_await std::move(fetching);
    co_return pagedPageOf<FeedPost>(page, &publicProfilePostKey);
}

} // namespace

PublicUserProfileViewModel::PublicUserProfileViewModel(
    std::shared_ptr<PublicUserProfileRepository> repository, qint64 userId, QObject *parent)
    : ScreenStateHolder<PublicUserProfileViewState>(PublicUserProfileViewState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_repository(std::move(repository))
    , m_userId(userId)
    , m_loaded(std::make_shared<std::optional<PublicUserProfile>>())
{
    PagedStore::Options options;
    // Captures the repository, the id and the slot instead of this, so a page still loading does
    // not need the view model to be alive.
    options.load = [repository = m_repository, userId, loaded = m_loaded](PageRequest request) {
        return publicProfilePage(repository, userId, loaded, std::move(request));
    };
    options.repeats = PagedStore::Repeats::LatestContent;
    m_posts = std::make_shared<PagedStore>(std::move(options));
}

PublicUserProfileViewModel::~PublicUserProfileViewModel() = default;

std::shared_ptr<PublicUserProfileViewModel> PublicUserProfileViewModel::forUser(ProviderContainer &container, qint64 userId)
{
    return std::make_shared<PublicUserProfileViewModel>(container.read(publicUserProfileRepositoryProvider), userId);
}

QCoro::Task<void> PublicUserProfileViewModel::load()
{
    // The flag decides which of load() and refresh() does the work. Each hands over to the other
    // only in the opposite case, so they cannot call each other in a circle.
    if (m_started) {
        auto refreshing = refresh();
        co_await std::move(refreshing);
        co_return;
    }
    // Set before the wait, so a load() or refresh() called meanwhile takes the refresh path.
    m_started = true;
    const QPointer<PublicUserProfileViewModel> self(this);
    const std::shared_ptr<PagedStore> store = m_posts;
    auto loading = store->reloadFirstPageSettled();
    co_await std::move(loading);
    if (self)
        settleFirstPage();
}

QCoro::Task<void> PublicUserProfileViewModel::refresh()
{
    if (!m_started) {
        auto loading = load();
        co_await std::move(loading);
        co_return;
    }
    const QPointer<PublicUserProfileViewModel> self(this);
    const std::shared_ptr<PagedStore> store = m_posts;
    auto refreshing = store->refresh();
    co_await std::move(refreshing);
    if (self)
        settleFirstPage();
}

// Builds on a fresh state, not a copy: showAllPosts and loadingMore fall back to false, and after
// a failure the previous profile is gone. Only the revision carries on, one higher.
void PublicUserProfileViewModel::settleFirstPage()
{
    PublicUserProfileViewState next;
    next.revision = state().revision + 1;
    // A missing profile counts as an error even if the page did not fail, because the other branch
    // dereferences the slot.
    if (m_posts->firstPageFailed() || !m_loaded->has_value()) {
        next.body = PublicUserProfileViewState::Body::error;
        next.errorText = PublicUserProfileLabels::errorText(m_posts->firstPageError());
    } else {
        next.body = PublicUserProfileViewState::Body::content;
        next.profile = **m_loaded;
        next.hasMore = m_posts->nextCursor().has_value();
    }
    setState(std::move(next));
}

QCoro::Task<void> PublicUserProfileViewModel::showAll()
{
    if (!state().profile)
        co_return;
    PublicUserProfileViewState next = state();
    // Read before next is moved into setState().
    const bool hadMore = next.hasMore;
    next.showAllPosts = true;
    setState(std::move(next));
    if (hadMore) {
        auto loading = loadMore();
        co_await std::move(loading);
    }
}

QCoro::Task<void> PublicUserProfileViewModel::loadMore()
{
    const PublicUserProfileViewState &current = state();
    // Together with setting loadingMore before the wait, this keeps a second press from asking for
    // the same page again.
    if (!current.profile || current.loadingMore || !current.hasMore)
        co_return;
    const std::shared_ptr<PagedStore> store = m_posts;
    // A failed page is asked for again through the retry call, and then a missing cursor does not
    // end the method.
    const bool retry = store->lastPageFailed();
    if (!retry && !store->nextCursor())
        co_return;
    PublicUserProfileViewState next = current;
    next.loadingMore = true;
    setState(std::move(next));

    const QPointer<PublicUserProfileViewModel> self(this);
    auto loading = retry ? store->retryMoreSettled() : store->moreSettled();
    co_await std::move(loading);
    if (!self)
        co_return;
    // The state is read anew because a refresh may have replaced it during the wait; writing back
    // the copy made earlier would undo that.
    PublicUserProfileViewState settled = state();
    settled.loadingMore = false;
    // After a failure the cursor stays on offer: the button can be pressed again.
    if (!store->lastPageFailed())
        settled.hasMore = store->nextCursor().has_value();
    setState(std::move(settled));
}

std::optional<QString> PublicUserProfileViewModel::creatorLocation(bool fromChat) const
{
    const std::optional<PublicUserProfile> &profile = state().profile;
    // Without a creator id there is no creator page to go to, and the caller gets nullopt.
    if (!profile || !profile->creatorId)
        return std::nullopt;
    return AppRoutes::creatorDetailPath(*profile->creatorId, fromChat ? std::optional<qint64>(m_userId) : std::nullopt);
}

void PublicUserProfileViewModel::showActionError(const QString &)
{
}
