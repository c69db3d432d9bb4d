#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

class PagedStore;

// A paged list that a screen pages by its own "加载更多" or retry (a picker, a sheet), as the screen shows it. Before
// the screen first asks, nothing has started, though the store counts its first page as about to load.
struct PagedScreenProgress final {
    bool firstPageLoading = false; // the first page loads (nothing of the list is shown yet)
    bool loadingMore = false; // a later page loads
    // Until a page says where the list ends, and after a failed page, which is asked for again.
    bool hasMore = true;
    // The failure to show: the first page's while it has no value, else the last page's; none for a load that was
    // dropped (ScreenActionAbandoned: another session, a closed sheet, a later search).
    std::exception_ptr failure;
    // The last opened page failed (dropped or not), so the next step asks for it again.
    bool lastPageFailed = false;
};

[[nodiscard]] PagedScreenProgress pagedScreenProgress(const PagedStore &store, bool started);

// The next step of such a list: the first page the first time (`started` becomes true) or again after it failed,
// the failed last page again, or the next one. Completes once that page settled, at once when nothing started.
[[nodiscard]] QCoro::Task<void> pagedScreenNextPage(PagedStore &store, bool &started);
