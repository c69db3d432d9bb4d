#include "stores/paging/paged_collection.h"

#include "async/fire_and_forget.h"

#include <QPointer>
#include <QSet>

namespace {

bool pagedCollectionHasMore(const PagedPage &page)
{
    return page.nextCursor && !page.nextCursor->isEmpty();
}

void pagedCollectionIgnore(std::exception_ptr) {}

} // namespace

PagedCollection::PagedCollection(Options options, QObject *parent)
    : StateHolder(PagedCollectionState {}, parent)
    , m_options(std::move(options))
{
}

PagedCollection::~PagedCollection()
{
    // Late results of every step still running are dropped.
    ++m_generation;
    *m_alive = false;
}

void PagedCollection::start()
{
    fireAndForget(reload(false, false, true), pagedCollectionIgnore);
}

void PagedCollection::update(const std::function<void(PagedCollectionState &)> &change)
{
    PagedCollectionState next = state();
    change(next);
    setState(std::move(next));
}

QList<PagedItem> PagedCollection::deduplicate(const QList<PagedItem> &items)
{
    QList<PagedItem> kept;
    QSet<QString> seen;
    kept.reserve(items.size());
    for (const PagedItem &item : items) {
        if (seen.contains(item.key))
            continue;
        seen.insert(item.key);
        kept.append(item);
    }
    return kept;
}

QCoro::Task<void> PagedCollection::reload(bool background, bool preserveContent, bool restoreCache)
{
    // A running refresh is neither restarted nor queued; a first load is only restarted to restore the cache.
    if (state().refreshing || (state().loading && !restoreCache))
        return []() -> QCoro::Task<void> { co_return; }();
    return runReload(background, preserveContent, restoreCache);
}

QCoro::Task<void> PagedCollection::runReload(bool background, bool preserveContent, bool restoreCache)
{
    const QPointer<PagedCollection> self(this);
    const quint64 generation = ++m_generation;
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    const bool keep = preserveContent && !state().loading;
    update([&](PagedCollectionState &s) {
        s.silent = background;
        if (keep)
            s.refreshing = true;
        else
            s.loading = true;
        s.error = nullptr;
        s.loadingMore = false;
        s.loadMoreFailed = false;
    });
    std::exception_ptr failure;
    bool finished = false;
    if (restoreCache && m_options.readCache) {
        std::optional<PagedPage> cached;
        try {
            auto reading = m_options.readCache();
            cached = co_await std::move(reading);
        } catch (...) {
            cached.reset();
        }
        if (!current())
            finished = true;
        else if (cached) {
            const bool cacheServes = m_options.cacheServesAccount && m_options.cacheServesAccount();
            update([&](PagedCollectionState &s) {
                s.items = deduplicate(cached->items);
                s.loading = false;
                s.refreshing = true;
                s.silent = cacheServes;
            });
        }
    }
    if (!finished && current()) {
        try {
            auto loading = m_options.loadPage(std::nullopt);
            const PagedPage page = co_await std::move(loading);
            if (current()) {
                update([&](PagedCollectionState &s) {
                    s.items = deduplicate(page.items);
                    s.cursor = page.nextCursor;
                    s.hasMore = pagedCollectionHasMore(page);
                });
                if (m_options.onFirstPage)
                    fireAndForget(m_options.onFirstPage(page), pagedCollectionIgnore);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!current())
        co_return;
    update([&](PagedCollectionState &s) {
        if (failure)
            s.error = failure;
        s.loading = false;
        s.refreshing = false;
    });
    if (state().pendingRefresh) {
        update([](PagedCollectionState &s) { s.pendingRefresh = false; });
        auto again = reload(m_refreshBackground, true, false);
        co_await std::move(again);
    }
}

QCoro::Task<void> PagedCollection::loadMore()
{
    const PagedCollectionState &now = state();
    if (now.loading || now.refreshing || now.loadingMore || !now.hasMore || !now.cursor)
        co_return;
    const QPointer<PagedCollection> self(this);
    const quint64 generation = m_generation;
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    const QString cursor = *now.cursor;
    update([](PagedCollectionState &s) {
        s.loadingMore = true;
        s.loadMoreFailed = false;
    });
    try {
        auto loading = m_options.loadPage(cursor);
        const PagedPage page = co_await std::move(loading);
        // A newer reload has already reset loadingMore.
        if (!current())
            co_return;
        update([&](PagedCollectionState &s) {
            QSet<QString> known;
            for (const PagedItem &item : s.items)
                known.insert(item.key);
            for (const PagedItem &item : page.items) {
                if (known.contains(item.key))
                    continue;
                known.insert(item.key);
                s.items.append(item);
            }
            s.cursor = page.nextCursor;
            s.hasMore = pagedCollectionHasMore(page);
            s.loadingMore = false;
        });
    } catch (...) {
        if (!current())
            co_return;
        const bool keepFailure = m_options.showListStatus;
        update([&](PagedCollectionState &s) {
            s.loadMoreFailed = keepFailure;
            s.loadingMore = false;
        });
        Q_EMIT loadMoreFailedNotice();
    }
}

void PagedCollection::setRefreshGeneration(qint64 generation, bool background)
{
    const std::optional<qint64> before = m_refreshGeneration;
    m_refreshGeneration = generation;
    m_refreshBackground = background;
    if (!before || *before == generation)
        return;
    if (state().loading || state().refreshing) {
        update([](PagedCollectionState &s) { s.pendingRefresh = true; });
        return;
    }
    fireAndForget(reload(background, true, false), pagedCollectionIgnore);
}

void PagedCollection::scrolled(int remaining)
{
    if (state().loadMoreFailed)
        return;
    if (std::max(0, remaining) < kLoadMoreDistance)
        fireAndForget(loadMore(), pagedCollectionIgnore);
}

void PagedCollection::removeKey(const QString &key)
{
    update([&](PagedCollectionState &s) { s.items.removeIf([&](const PagedItem &item) { return item.key == key; }); });
}
