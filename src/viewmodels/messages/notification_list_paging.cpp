#include "viewmodels/messages/notification_list_paging.h"

#include "stores/paging/paged_store.h"
#include "viewmodels/common/screen_action.h"

NotificationListPaging::FirstPage NotificationListPaging::observe(const PagedStore &store)
{
    const bool loading = store.firstPageLoading();
    if (!loading)
        m_failed = store.firstPageFailed();
    // A failed first page shows its failure, and a spinner while it is tried again; the earlier list stays away.
    if (m_failed)
        return loading ? FirstPage::Loading : FirstPage::Failed;
    // A reload keeps the list it replaces on screen.
    return store.firstPageLoaded() ? FirstPage::Loaded : FirstPage::Loading;
}

NotificationListPaging::Footer NotificationListPaging::footerOf(const PagedStore &store)
{
    Footer footer;
    const bool openedMore = store.cursors().size() > 1;
    footer.loadingMore = openedMore && store.state().end == PagedListStatus::End::Spinner;
    footer.nextCursor = footer.loadingMore || store.lastPageFailed() ? store.cursors().back() : store.nextCursor();
    footer.hasMore = footer.nextCursor.has_value();
    return footer;
}

QCoro::Task<void> NotificationListPaging::openNextPage(PagedStore &store, ScreenAction &action)
{
    auto paging = store.lastPageFailed() ? store.retryMoreSettled() : store.moreSettled();
    co_await action.wait(std::move(paging));
    // The page's own failure: a screen stays silent on a cancellation, and this is none.
    if (const std::exception_ptr failure = store.lastPageError())
        std::rethrow_exception(failure);
}
