/*
 * Offers the communities to filter by, with a paged store doing the loading and this holder
 * translating it into the picker's state. Changes in the store reach the state through sync(),
 * which rebuilds it from the store's rows and progress. load() asks for one page at a time and
 * calls sync() before and after the wait.
 */
#include "viewmodels/creator/creator_community_picker_view_model.h"

#include "api/mine/creator_comment_providers.h"
#include "api/mine/creator_comment_repository.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "viewmodels/common/paged_screen_progress.h"
#include "viewmodels/common/screen_action.h"
#include "viewmodels/common/screen_action_runner.h"

#include <QPointer>

namespace {

// A page asked for under one account that arrives under another is refused, so nothing of it joins the rows.
QCoro::Task<CursorPage<ManagedCommunity>> creatorPickerPage(ProviderContainer *providers,
    std::shared_ptr<CreatorCommentRepository> repository, std::optional<qint64> creatorId,
    std::optional<QString> cursor)
{
    const SessionIdentity asked = providers->read(sessionIdentityProvider);
    auto reading = repository->communities(creatorId, std::move(cursor));
    CursorPage<ManagedCommunity> page = co_await std::move(reading);
    if (providers->read(sessionIdentityProvider) != asked)
        throw ScreenActionAbandoned();
    co_return page;
}

} // namespace

CreatorCommunityPickerViewModel::CreatorCommunityPickerViewModel(
    ProviderContainer &container, std::optional<qint64> creatorId)
    : ScreenStateHolder(
        {}, [providers = &container] { return providers->read(sessionIdentityProvider); }, std::chrono::milliseconds(0))
{
    // Both tabs filter by the communities of the comment list.
    const std::shared_ptr<CreatorCommentRepository> repository = container.read(creatorCommentRepositoryProvider);
    PagedStore::Options options;
    options.load = pagedLoader<ManagedCommunity>(
        [providers = &container, repository, creatorId](
            const PageRequest &request) { return creatorPickerPage(providers, repository, creatorId, request.cursor); },
        [](const ManagedCommunity &community) { return QString::number(community.id); });
    // The store is a QObject child of the holder and is destroyed with it, which is why a plain
    // pointer is enough.
    m_store = new PagedStore(std::move(options), this);
    connect(m_store, &StateHolderBase::stateChanged, this, &CreatorCommunityPickerViewModel::sync);
}

CreatorCommunityPickerViewModel::~CreatorCommunityPickerViewModel() = default;

// Changes only the error and the loading flag, so the rows stay. The message lasts until the next
// sync(), which takes its error from the store alone.
void CreatorCommunityPickerViewModel::showActionError(const QString &message)
{
    CreatorCommunityPickerState next = state();
    next.error = message;
    next.loading = false;
    setState(std::move(next));
}

void CreatorCommunityPickerViewModel::sync()
{
    const PagedScreenProgress progress = pagedScreenProgress(*m_store, m_started);
    // Starts from an empty state instead of the current one, so an old error disappears as soon as
    // the store reports no failure. A first page and a next page both show as loading.
    CreatorCommunityPickerState next;
    next.communities = pagedItems<ManagedCommunity>(*m_store);
    next.nextCursor = m_store->nextCursor();
    next.loading = progress.firstPageLoading || progress.loadingMore;
    if (progress.failure)
        next.error = ScreenActionRunner::messageOf(progress.failure, QString::fromUtf16(kLoadFailed));
    next.hasMore = progress.hasMore;
    setState(std::move(next));
}

QCoro::Task<void> CreatorCommunityPickerViewModel::load()
{
    if (state().loading)
        co_return;
    const QPointer<CreatorCommunityPickerViewModel> self(this);
    // Kept in a variable so that sync() can publish the progress between starting the page and
    // waiting for it. The holder may be gone after the wait, so the second sync() is guarded.
    auto settling = pagedScreenNextPage(*m_store, m_started);
    sync();
    co_await std::move(settling);
    if (self)
        self->sync();
}
