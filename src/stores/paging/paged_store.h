#pragma once

#include "providers/state_holder.h"
#include "stores/paging/paged_list_status.h"
#include "stores/paging/paged_page.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class EntityChangeBus;
struct EntityChange;
struct SessionIdentity;

// The rows of one cursor-paged list: the pages it has opened, merged in order without repeating a key (the first
// occurrence wins, keeps its place with the latest content, or the latest one decides), the next page on request, at
// most one refresh at a time (one asked for meanwhile can be held back until it ends), and the status rows to show.
// A cached first page can stand in while the first one loads. Items are held type-erased (see paged_items.h for the
// typed side), so this logic is compiled once. Loads run under the store's cancel token; a refresh and the destructor
// cancel it. Bound to a session identity, it drops results of an older identity and clears its rows on a change.
// Changes of shared entities are applied to the rows in place. Everything runs on the UI event loop. The opened
// pages are a PagedPages, the rows a PagedRows.
class PagedStore final : public StateHolder<PagedListStatus> {
    Q_OBJECT

public:
    using Cursor = std::optional<QString>;
    using Loader = std::function<QCoro::Task<PagedPage>(PageRequest request)>;
    // Changes one item in place (or asks for its removal); called for each copy of an item the store keeps.
    using ChangeApplier = PagedChangeApplier;
    // Looks at a loaded page before it joins the rows (they are still those from before it) and throws to
    // refuse it: a refused page counts as failed with that error, so its cursor is offered again for a retry.
    using PageCheck = std::function<void(const PageRequest &request, const PagedPage &page)>;
    // True when item a goes before item b in a list kept in order.
    using Ordering = PagedOrdering;

    // Which copy of a key that shows up again on a later page is kept (see PagedRepeats).
    using Repeats = PagedRepeats;
    // What a page that says there is more does when its next cursor is missing, empty or one the list opened
    // before it.
    enum class StuckCursor {
        EndsList, // the list ends there
        Refused, // the page is refused like one checkPage throws for (kStuckCursorError), so a retry asks again
    };
    static inline const char *const kStuckCursorError = "a page repeats or lacks its next cursor";

    struct Options {
        Loader load;
        int pageSize = 20;
        // Awaited at the end of every successful refresh (a screen reloads its own summary with it).
        std::function<QCoro::Task<void>()> onRefresh;
        ChangeApplier applyChange;
        Repeats repeats = Repeats::FirstCopy;
        StuckCursor stuckCursor = StuckCursor::EndsList;
        // Called after the store's own rule on cursors.
        PageCheck checkPage;
        // A cached first page, read before the first page is asked for: its rows show (showingCachedPage()) until
        // the first page's load ends, and stay should that fail. None, or a failure, shows nothing.
        std::function<QCoro::Task<std::optional<PagedPage>>()> readCache;
        // Handed every first page that joins the rows (to keep it in a cache); not awaited, its failure ignored.
        std::function<QCoro::Task<void>(PagedPage page)> onFirstPage;
        // A list kept in an order of its own rather than the server's: the merged rows are sorted by it (stably),
        // so a later page's rows take their places among the earlier ones; a page that adds rows then shows as
        // a reset of the rows.
        Ordering order;
    };

    explicit PagedStore(Options options, QObject *parent = nullptr);
    ~PagedStore() override;

    // Loads the first page; later calls do nothing.
    void start();
    // The running refresh when one is in flight, else a new one: reloads the first page, keeps showing
    // the rows it had meanwhile, then goes back to the first page alone. Never fails.
    [[nodiscard]] QCoro::Task<void> refresh();
    // Opens the next page when the last one has a value with a new cursor; refused while refreshing.
    void more();
    // Loads the last opened page again (unless it is loading or a refresh runs).
    void retryMore();
    // A reload of the first page asked for from outside (after an action that changed the list): once it
    // has a value the list goes back to its first page.
    void reloadFirstPage();
    // A refresh asked for by someone who knows the list changed: at once, or, while the first page loads or a
    // refresh runs (whose answer may predate the change), once after it ends; requests meanwhile make one refresh.
    void requestRefresh();
    // A requestRefresh() waits for the load in flight.
    [[nodiscard]] bool refreshPending() const;

    // Ties the rows to an account: the first call sets it; a different identity later cancels what
    // runs, clears every row and loads again. Without an authenticated user nothing loads.
    void setSessionIdentity(const SessionIdentity &identity);
    // Applies a change to every row (and every page kept) it concerns.
    void applyChange(const EntityChange &change);
    // Puts an item in a list kept in order (a change made here before the server's pages show it): a row of the
    // same key goes, and the item takes the place before the first row it goes before, or the end of the rows
    // loaded so far. It joins the page that holds that row (or the last page with a value), so a later merge of
    // the pages keeps it; the pages kept for a refresh or a reload in place get it too. Nothing happens before
    // the first page has a value.
    void insertSorted(PagedItem item, const Ordering &before);
    // Applies every change published on the bus from now on, for the life of this store.
    void followChanges(EntityChangeBus &bus);
    // Takes the item of this key out of the rows and every page kept (a row that removed its own item).
    void removeKey(const QString &key);

    [[nodiscard]] qsizetype count() const;
    [[nodiscard]] const PagedItem &at(qsizetype row) const;
    [[nodiscard]] const QList<PagedItem> &items() const;
    // The row of the item with this key, or -1.
    [[nodiscard]] qsizetype indexOfKey(const QString &key) const;
    [[nodiscard]] const QList<Cursor> &cursors() const;
    [[nodiscard]] bool isRefreshing() const;
    [[nodiscard]] CancelTokenPtr cancelToken() const;

    // Awaitable paging, for screens whose own buttons wait on a page (a "加载更多" that shows its progress, a
    // reload after an action): each starts what its namesake above starts and completes once that page has
    // settled (its value or its failure is in), at once when nothing started. None of them fails.
    // Loads the first page the first time, later the first page again like reloadFirstPage().
    [[nodiscard]] QCoro::Task<void> reloadFirstPageSettled();
    [[nodiscard]] QCoro::Task<void> moreSettled();
    [[nodiscard]] QCoro::Task<void> retryMoreSettled();
    // How a reload of the open pages ended.
    enum class StagedReload {
        Swapped, // every page came and they replaced the open ones at once
        Failed, // a page failed or was refused (checkPage): the rows and the open pages stay as they were
        Dropped, // overtaken by a newer load (another such reload, a refresh, a first-page reload, a new session)
    };
    // Loads as many pages as are shown (opened with a value, at least one) again, from the first one after the
    // other, into a staging area apart from the rows, and swaps them in at once when the last one came (fewer
    // when the list ends sooner): a list reloaded in place keeps its length and nothing moves on screen until
    // then. Pages opened meanwhile go with the swap; changes applied meanwhile reach the staged pages too.
    // Refused while a refresh runs. Never fails.
    [[nodiscard]] QCoro::Task<StagedReload> reloadOpenPages();
    // A reloadOpenPages() runs.
    [[nodiscard]] bool reloadingOpenPages() const;
    // The cursor more() would open next; none at the end of the list or while the last page has no value.
    [[nodiscard]] Cursor nextCursor() const;
    // The first page: a load of it runs, it has a value (kept while it loads again or after a failure), its
    // last load failed (the rows shown, if any, are the ones from before).
    [[nodiscard]] bool firstPageLoading() const;
    [[nodiscard]] bool firstPageLoaded() const;
    [[nodiscard]] bool firstPageFailed() const;
    // The rows are those of the cached first page (Options::readCache) while the first page loads.
    [[nodiscard]] bool showingCachedPage() const;
    // Why the first page's last load failed (a screen whose own first load fails with it rethrows it); null
    // unless firstPageFailed().
    [[nodiscard]] std::exception_ptr firstPageError() const;
    // A page after the first one loads (more() or retryMore() asked for it).
    [[nodiscard]] bool loadingMore() const;
    // The last opened page is not the first and its last load failed.
    [[nodiscard]] bool lastPageFailed() const;
    // Why that page failed (or was refused); null unless lastPageFailed().
    [[nodiscard]] std::exception_ptr lastPageError() const;

Q_SIGNALS:
    // Item changes in the pairs a QAbstractItemModel needs: "about to" while the rows are still as they
    // were, then once they are in their new place (emitted by the store's PagedRows).
    void itemsAboutToBeInserted(qsizetype first, qsizetype count);
    void itemsInserted(qsizetype first, qsizetype count);
    void itemsAboutToBeRemoved(qsizetype first, qsizetype count);
    void itemsRemoved(qsizetype first, qsizetype count);
    void itemsAboutToBeReset();
    void itemsReset();
    // Rows whose item changed in place (after the change).
    void itemsUpdated(qsizetype first, qsizetype last);
    // Once after every change of the rows or the status.
    void changed();

private:
    struct Impl;

    [[nodiscard]] bool mayLoad() const;
    void load(const Cursor &cursor);
    QCoro::Task<void> fetch(PageRequest request, quint64 run, quint64 epoch);
    QCoro::Task<void> readCacheThenLoad(quint64 run, quint64 epoch);
    void settle(const Cursor &cursor, quint64 run, std::optional<PagedPage> page, std::exception_ptr error);
    QCoro::Task<void> runRefresh();
    void cancelLoads();
    void clearForNewSession();
    void swapInStaged();
    // Starts the refresh a requestRefresh() held back, on the next turn of the event loop.
    void runHeldBackRefreshSoon();
    // Works the shown rows and the status out again; appended is the cursor whose first value just came.
    void recompute(const Cursor *appended = nullptr);
    void updateStatus();
    // Completes once the load in flight for cursor has settled (at once when none runs).
    [[nodiscard]] QCoro::Task<void> settledOf(Cursor cursor);

    std::unique_ptr<Impl> d;
};
