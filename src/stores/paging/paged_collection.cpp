/*
 * Wraps a paged store and turns its signals into one state for the view. Each change of the store
 * rebuilds the whole state from what the store reports plus a few flags that say how the running
 * reload should look. Reloads set those flags before the store starts, and scrolling or a new
 * refresh generation leads into the same load and reload paths. The generation counter lets a
 * load-more that was overtaken by a reload end without a notice.
 */
#include "stores/paging/paged_collection.h"

#include "async/fire_and_forget.h"
#include "stores/paging/paged_store.h"

#include <QPointer>

namespace {

void pagedCollectionIgnore(std::exception_ptr) {}

// Gives reload, which is no coroutine itself, a finished task to return when it starts nothing.
QCoro::Task<void> pagedCollectionNothing()
{
    co_return;
}

} // namespace

PagedCollection::PagedCollection(Options options, QObject *parent)
    : StateHolder(PagedCollectionState {}, parent)
    , m_cacheServesAccount(std::move(options.cacheServesAccount))
    , m_showListStatus(options.showListStatus)
{
    PagedStore::Options store;
    store.load = [loadPage = std::move(options.loadPage)](PageRequest request) { return loadPage(request.cursor); };
    store.readCache = std::move(options.readCache);
    store.onFirstPage = std::move(options.onFirstPage);
    m_store = new PagedStore(std::move(store), this);
    connect(m_store, &PagedStore::changed, this, &PagedCollection::publish);
}

PagedCollection::~PagedCollection() = default;

void PagedCollection::start()
{
    m_skeleton = true;
    m_store->start();
}

void PagedCollection::publish()
{
    // The refresh held back has started: it keeps the rows, with the progress line unless asked for in the background.
    const bool heldBack = m_store->refreshPending();
    // Only the step from held back to running counts, so one queued refresh raises the generation
    // once, however often the store signals during it.
    if (m_heldBack && !heldBack && m_store->isRefreshing()) {
        ++m_generation;
        m_skeleton = false;
        m_silent = m_refreshBackground;
    }
    m_heldBack = heldBack;

    const PagedStore &store = *m_store;
    PagedCollectionState next;
    next.items = store.items();
    const bool reloading = store.firstPageLoading() || store.isRefreshing();
    const bool cached = store.showingCachedPage();
    // Cached rows win over the skeleton: the same reload is then published as refreshing instead
    // of loading.
    next.loading = reloading && m_skeleton && !cached;
    next.refreshing = reloading && !next.loading;
    next.silent = cached ? m_cacheServesAccount && m_cacheServesAccount() : m_silent;
    // A page opened after the first one that loads or failed keeps its cursor: the footer loads it (again).
    const bool openedMore = store.cursors().size() > 1 && !reloading;
    // With one cursor only the first page was asked for, so a spinner at the end counts as loading
    // more only from the second cursor on.
    next.loadingMore = openedMore && store.state().end == PagedListStatus::End::Spinner;
    const bool moreFailed = openedMore && store.lastPageFailed();
    next.loadMoreFailed = m_showListStatus && moreFailed;
    // A failed page keeps its cursor even when the failed row is switched off; hasMore then stays
    // true and the next scroll can try again.
    next.cursor = next.loadingMore || moreFailed ? store.cursors().back() : store.nextCursor();
    next.hasMore = next.cursor.has_value();
    // An earlier failure is hidden while a reload runs.
    next.error = reloading ? nullptr : store.firstPageError();
    next.pendingRefresh = heldBack;
    setState(std::move(next));
}

QCoro::Task<void> PagedCollection::reload(bool background, bool preserveContent)
{
    // A running load or refresh is neither restarted nor queued.
    if (state().refreshing || state().loading)
        return pagedCollectionNothing();
    // The flags must be set before the refresh starts, because publish reads them at the store's
    // next change.
    ++m_generation;
    m_skeleton = !preserveContent;
    m_silent = background;
    return m_store->refresh();
}

QCoro::Task<void> PagedCollection::loadMore()
{
    const PagedCollectionState &now = state();
    if (now.loading || now.refreshing || now.loadingMore || !now.hasMore || !now.cursor)
        co_return;
    const QPointer<PagedCollection> self(this);
    const quint64 generation = m_generation;
    // Picked before waiting: a failed last page is asked for again, otherwise the next page is
    // opened.
    auto paging = m_store->lastPageFailed() ? m_store->retryMoreSettled() : m_store->moreSettled();
    co_await std::move(paging);
    // A reload that overtook it leaves the state to the reload.
    if (!self || m_generation != generation || !m_store->lastPageFailed())
        co_return;
    Q_EMIT loadMoreFailedNotice();
}

void PagedCollection::setRefreshGeneration(qint64 generation, bool background)
{
    const std::optional<qint64> before = m_refreshGeneration;
    m_refreshGeneration = generation;
    m_refreshBackground = background;
    // The first value is only noted, since it is the one the view was built with; the same value
    // again does nothing.
    if (!before || *before == generation)
        return;
    if (state().loading || state().refreshing) {
        // The store holds the refresh back until it can run; publish then applies the background
        // flag noted above.
        m_store->requestRefresh();
        return;
    }
    fireAndForget(reload(background, true), pagedCollectionIgnore);
}

void PagedCollection::scrolled(int remaining)
{
    // A shown failure waits for a tap, which calls loadMore directly; scrolling on must not retry
    // it.
    if (state().loadMoreFailed)
        return;
    // A negative rest counts as 0. With 279 left the next page loads, with 280 it doesn't.
    if (std::max(0, remaining) < kLoadMoreDistance)
        fireAndForget(loadMore(), pagedCollectionIgnore);
}

void PagedCollection::removeKey(const QString &key)
{
    m_store->removeKey(key);
}
