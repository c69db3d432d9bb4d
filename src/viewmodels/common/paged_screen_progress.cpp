/*
 * Turns a store's paging state into what a screen shows and picks the next load from that same
 * state. The caller owns the started flag: it is passed to both functions, and the first step sets
 * it.
 */
#include "viewmodels/common/paged_screen_progress.h"

#include "stores/paging/paged_store.h"
#include "viewmodels/common/screen_action.h"

namespace {

bool pagedScreenDropped(const std::exception_ptr &failure)
{
    // The type behind an exception_ptr shows only on rethrow; the pointer must not be null here.
    try {
        std::rethrow_exception(failure);
    } catch (const ScreenActionAbandoned &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

PagedScreenProgress pagedScreenProgress(const PagedStore &store, bool started)
{
    PagedScreenProgress progress;
    if (!started)
        return progress;
    progress.firstPageLoading = store.firstPageLoading();
    progress.loadingMore = store.loadingMore();
    const bool loading = progress.firstPageLoading || progress.loadingMore;
    // A failed reload over a first page that is already loaded doesn't count as a first-page
    // failure.
    const bool firstFailed = !loading && store.firstPageFailed() && !store.firstPageLoaded();
    progress.lastPageFailed = !loading && store.lastPageFailed();
    const std::exception_ptr failure
        = firstFailed ? store.firstPageError() : (progress.lastPageFailed ? store.lastPageError() : nullptr);
    if (failure && !pagedScreenDropped(failure))
        progress.failure = failure;
    progress.hasMore = !store.firstPageLoaded() || progress.lastPageFailed || store.nextCursor().has_value();
    return progress;
}

QCoro::Task<void> pagedScreenNextPage(PagedStore &store, bool &started)
{
    // Set before the load begins, so progress read during it isn't taken for an unstarted list.
    if (!started || !store.firstPageLoaded()) {
        started = true;
        return store.reloadFirstPageSettled();
    }
    return store.lastPageFailed() ? store.retryMoreSettled() : store.moreSettled();
}
