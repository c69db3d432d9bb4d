/*
 * Loads a list page by page and keeps the shown rows and status in step with what arrives.
 * start(), more(), the retries and refresh() all go through load(), which starts fetch(); its
 * answer passes to settle(), then recompute() rebuilds the rows and updateStatus() publishes the
 * status. Since any await may outlast the store, its session or its load, coroutines test a
 * QPointer, the epoch and a run number before they touch state. reloadOpenPages() goes its own
 * way: it gathers pages in staging and swaps them in together. Changes to single items must reach
 * every copy: shown, kept, paged and staged.
 */
#include "stores/paging/paged_store.h"

#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "async/single_flight.h"
#include "platform/session/session_identity.h"
#include "providers/changes/entity_change.h"
#include "providers/changes/entity_change_bus.h"
#include "stores/paging/paged_change_run.h"
#include "stores/paging/paged_pages.h"
#include "stores/paging/paged_rows.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <utility>

// The pages of a running reloadOpenPages(), kept away from the rows until they are swapped in.
struct PagedStoreStaging {
    // Tells a reload that a newer one has taken over staging.
    quint64 run = 0;
    // Runs parallel to pages: each cursor is the one its page was loaded with.
    QList<std::optional<QString>> cursors;
    QList<PagedPage> pages;
};

struct PagedStore::Impl {
    Options options;
    PagedPages pages;
    std::unique_ptr<PagedRows> rows;
    // Grows at every change of session identity and at destruction: loads of an older epoch are dropped.
    quint64 epoch = 0;
    // Stays set across sessions, so a new session loads its first page by itself.
    bool started = false;
    bool refreshing = false;
    bool refreshFailed = false;
    // A refresh was asked for while one ran or the first page loaded; it runs once that ends.
    bool refreshHeldBack = false;
    bool appendScheduled = false;
    // The shown rows came from the cache and the first page's own load has not ended yet.
    bool cacheShown = false;
    std::optional<PagedStoreStaging> staging;
    quint64 lastStagedRun = 0;
    std::optional<SessionIdentity> identity;
    // Shared by the loads begun since it was made; cancelling it calls them all off, so a new one
    // has to follow.
    CancelTokenPtr cancel = CancelToken::create();
    std::unique_ptr<SingleFlight<void>> refreshFlight = std::make_unique<SingleFlight<void>>();

    [[nodiscard]] Repeats repeats() const { return options.repeats; }
    // Throws for a page the store's cursor rule refuses; earlier are the cursors opened before next.
    void checkNextCursor(const PagedPage &page, const std::function<bool(const QString &)> &earlier) const
    {
        // No next cursor is the ordinary end of a list and passes. Under any other rule an empty
        // or repeated cursor just ends the list.
        if (options.stuckCursor != StuckCursor::Refused || !page.nextCursor)
            return;
        if (page.nextCursor->isEmpty() || earlier(*page.nextCursor))
            throw std::logic_error(kStuckCursorError);
    }
};

namespace {

// Drops the error of a detached task; runRefresh() has by then recorded its own in refreshFailed.
void pagedStoreIgnore(std::exception_ptr) {}

} // namespace

PagedStore::PagedStore(Options options, QObject *parent)
    : StateHolder<PagedListStatus>(PagedListStatus {}, parent)
    , d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    // A page size of zero or less falls back to the default of Options.
    if (d->options.pageSize <= 0)
        d->options.pageSize = Options {}.pageSize;
    d->rows = std::make_unique<PagedRows>(*this);
}

PagedStore::~PagedStore()
{
    // The epoch grows first, so a load that cancel() might resume at once already finds itself
    // outdated.
    ++d->epoch;
    d->cancel->cancel(QStringLiteral("paged store destroyed"));
}

bool PagedStore::mayLoad() const
{
    // Without any identity set the store loads freely; only a known identity without a signed-in
    // user holds loads back.
    return !d->identity || d->identity->hasAuthenticatedUser();
}

void PagedStore::start()
{
    if (d->started)
        return;
    d->started = true;
    if (d->options.readCache && mayLoad()) {
        // The first page's slot loads from now on, so a refresh meanwhile waits for the load that follows the cache.
        const quint64 run = d->pages.beginLoad(Cursor());
        fireAndForget(readCacheThenLoad(run, d->epoch), pagedStoreIgnore);
    } else {
        // Does nothing while signed out; since started is set, clearForNewSession() makes up for
        // it when a user signs in.
        load(Cursor());
    }
    updateStatus();
}

QCoro::Task<void> PagedStore::readCacheThenLoad(quint64 run, quint64 epoch)
{
    const QPointer<PagedStore> self(this);
    std::optional<PagedPage> cached;
    try {
        // The copy lives in this coroutine's frame, so a lambda's captures last until the read
        // ends, even if the store goes first.
        const auto readCache = d->options.readCache;
        auto reading = readCache();
        cached = co_await std::move(reading);
    } catch (...) {
        // A cache that cannot be read counts as an empty one.
        cached.reset();
    }
    // Overtaken (a reload, a new session) or gone: the load that overtook it shows the list.
    if (!self || self->d->epoch != epoch || !self->d->pages.current(Cursor(), run))
        co_return;
    // The cached page goes into the rows but not into a slot, so its next cursor opens nothing and
    // the first page still counts as not loaded.
    if (cached && !d->pages.page(Cursor())) {
        d->pages.stamp(cached->items);
        d->cacheShown = true;
        d->rows->setKept(PagedRows::merge({ &*cached }, d->repeats()));
        d->rows->show(d->rows->kept());
    }
    // Takes a new run number but keeps the pending completer, so waiters stay until this load
    // ends.
    load(Cursor());
    updateStatus();
}

QCoro::Task<void> PagedStore::refresh()
{
    // Callers that come while a refresh runs share that run.
    return d->refreshFlight->run([this] { return runRefresh(); });
}

void PagedStore::more()
{
    if (d->refreshing || d->appendScheduled || !d->started)
        return;
    const Cursor next = d->pages.nextCursor();
    if (!next)
        return;
    d->appendScheduled = true;
    // Appended before the load starts: a loader that answers at once reaches settle() within
    // load(), and settle() checks for the last cursor.
    d->pages.append(next);
    load(next);
    updateStatus();
    // One cursor per turn of the event loop: a burst of scroll events must not open several pages.
    QTimer::singleShot(0, this, [this] { d->appendScheduled = false; });
}

void PagedStore::retryMore()
{
    if (d->refreshing || !d->started)
        return;
    // With only the first page open, the last cursor is the first page's, so this reloads that
    // one.
    if (!d->pages.loading(d->pages.cursors().back())) {
        load(d->pages.cursors().back());
        updateStatus();
    }
}

void PagedStore::reloadFirstPage()
{
    if (!d->started)
        return;
    // A running reloadOpenPages() finds its staging gone and ends as Dropped, rather than swap
    // older pages over this load.
    d->staging.reset();
    load(Cursor());
    updateStatus();
}

void PagedStore::requestRefresh()
{
    // A store not started yet passes this test, and its refresh starts it.
    if (d->started && (d->refreshing || d->pages.loading(Cursor()))) {
        // Further requests fold into the one already held back.
        if (!d->refreshHeldBack) {
            d->refreshHeldBack = true;
            updateStatus();
        }
        return;
    }
    fireAndForget(refresh(), pagedStoreIgnore);
}

bool PagedStore::refreshPending() const
{
    return d->refreshHeldBack;
}

void PagedStore::runHeldBackRefreshSoon()
{
    if (!d->refreshHeldBack)
        return;
    // After the refresh that just ended has left its single flight, so this one is a new one.
    QTimer::singleShot(0, this, [this] {
        // Things may have changed by the time the timer fires: a new session clears the flag, and
        // a refresh begun since will call here again when it ends.
        if (!d->refreshHeldBack || d->refreshing)
            return;
        d->refreshHeldBack = false;
        fireAndForget(refresh(), pagedStoreIgnore);
    });
}

void PagedStore::load(const Cursor &cursor)
{
    if (!mayLoad())
        return;
    const quint64 run = d->pages.beginLoad(cursor);
    // The request carries the token of this moment, so a later refresh cancels this load and not
    // those begun after it.
    PageRequest request { cursor, d->options.pageSize, d->cancel };
    fireAndForget(fetch(std::move(request), run, d->epoch));
}

QCoro::Task<void> PagedStore::fetch(PageRequest request, quint64 run, quint64 epoch)
{
    const QPointer<PagedStore> self(this);
    // A copy: the store may be gone when the load ends.
    const Loader loader = d->options.load;
    std::optional<PagedPage> page;
    std::exception_ptr error;
    try {
        // A missing loader becomes an ordinary failed load that the status rows can show.
        if (!loader)
            throw std::logic_error("a paged store without a loader");
        QCoro::Task<PagedPage> loading = loader(request);
        page.emplace(co_await std::move(loading));
    } catch (...) {
        error = std::current_exception();
    }
    // The request's own token is asked, since the store may have a new one by now. Returning here
    // leaves the slot to whoever called the load off.
    if (!self || self->d->epoch != epoch || request.cancelToken->isCancelled())
        co_return;
    if (page) {
        // A page that breaks the cursor rule or fails checkPage is handled like a failed load: it
        // is dropped and the slot keeps its earlier page.
        try {
            const PagedPages &opened = self->d->pages;
            self->d->checkNextCursor(
                *page, [&](const QString &next) { return opened.openedBefore(request.cursor, next); });
            if (self->d->options.checkPage)
                self->d->options.checkPage(request, *page);
        } catch (...) {
            page.reset();
            error = std::current_exception();
        }
    }
    self->settle(request.cursor, run, std::move(page), error);
}

void PagedStore::settle(const Cursor &cursor, quint64 run, std::optional<PagedPage> page, std::exception_ptr error)
{
    PagedPageSlot *slot = d->pages.current(cursor, run);
    // Released (the list went back to its first page) or overtaken by a newer load.
    if (!slot)
        return;
    // Read before the new page is stored; it tells a page's first value from a reload.
    const bool hadValue = slot->page.has_value();
    slot->loading = false;
    slot->error = error;
    const bool firstPage = !cursor;
    if (page) {
        d->pages.stamp(page->items);
        // Called before the page is moved into the slot, and not waited for.
        if (firstPage && d->options.onFirstPage)
            fireAndForget(d->options.onFirstPage(*page), pagedStoreIgnore);
        slot->page = std::move(page);
    }
    // Taken out now, as handlers run by recompute() may cause the slot to be released.
    Completer<void> settled = slot->settled;
    const QList<Cursor> &cursors = d->pages.cursors();
    // Only the first value of the last page can simply be added at the end; a reloaded page may
    // change rows anywhere and needs the full merge.
    const bool appendedPage = !error && !hadValue && cursors.size() > 1 && cursor == cursors.back();
    if (firstPage)
        d->cacheShown = false;
    // Outside a refresh, the end of a first-page load closes the later pages, also when it failed
    // but an older value remains. During a refresh, runRefresh() decides this itself.
    if (firstPage && !d->refreshing && slot->page && cursors.size() > 1) {
        d->pages.keepFirstPageOnly();
        recompute();
    } else if (appendedPage) {
        recompute(&cursor);
    } else {
        recompute();
    }
    // Completed after the rows and status are up to date, so whoever waited sees the result of the
    // load.
    settled.complete();
    if (firstPage && !d->refreshing)
        runHeldBackRefreshSoon();
}

QCoro::Task<void> PagedStore::runRefresh()
{
    const QPointer<PagedStore> self(this);
    const quint64 epoch = d->epoch;
    // Signed out: nothing to reload, and nothing to wait for.
    if (!mayLoad())
        co_return;
    // Starts the store without reading the cache.
    if (!d->started) {
        d->started = true;
        load(Cursor());
    }
    d->staging.reset();
    // Set before the load, so that settle() leaves the later pages alone and recompute() goes on
    // showing the kept rows.
    d->refreshing = true;
    d->refreshFailed = false;
    // A first page already on its way is waited for, not loaded twice. find() is asked too because
    // loading() is also true when there is no slot.
    if (!d->pages.find(Cursor()) || !d->pages.loading(Cursor())) {
        // The pages in flight belong to the list this refresh replaces.
        cancelLoads();
        load(Cursor());
    }
    updateStatus();
    bool failed = false;
    try {
        QCoro::Task<void> settled = d->pages.find(Cursor())->settled.future();
        co_await std::move(settled);
        if (!self || self->d->epoch != epoch)
            co_return;
        // The completer only tells that the load ended; how it ended is in the slot.
        if (const PagedPageSlot *first = d->pages.find(Cursor()); first && first->error)
            std::rethrow_exception(first->error);
        // Reached only on success, so a failed refresh leaves the later pages open.
        d->pages.keepFirstPageOnly();
        recompute();
        // The new first page stays hidden until this ends too. If it throws, the refresh counts as
        // failed, yet the new rows are shown below.
        if (const auto onRefresh = d->options.onRefresh) {
            QCoro::Task<void> summary = onRefresh();
            co_await std::move(summary);
        }
    } catch (...) {
        failed = true;
    }
    // A new session has already reset these flags, so the old refresh must not write to them.
    if (!self || self->d->epoch != epoch)
        co_return;
    if (failed)
        d->refreshFailed = true;
    // Cleared before recompute(), which otherwise would show the kept rows once more.
    d->refreshing = false;
    recompute();
    runHeldBackRefreshSoon();
}

void PagedStore::cancelLoads()
{
    // Used when the first page is not loading, so the later pages' loads are the ones to end here.
    d->cancel->cancel(QStringLiteral("paged store refresh"));
    d->cancel = CancelToken::create();
    // Called off, not failed: a screen waiting on one of those pages stays silent.
    d->pages.failLaterLoads(std::make_exception_ptr(CancelledError(QStringLiteral("cancelled by a refresh"))));
}

void PagedStore::setSessionIdentity(const SessionIdentity &identity)
{
    if (d->identity == identity)
        return;
    const bool first = !d->identity;
    d->identity = identity;
    // A first identity that arrives before anything was loaded has nothing to clear. Pages loaded
    // without one are dropped, as their owner is not known.
    if (first && !d->pages.hasSlots())
        return;
    clearForNewSession();
}

void PagedStore::clearForNewSession()
{
    // Grows before any wait is ended, so coroutines resumed below see that their session is over.
    ++d->epoch;
    d->cancel->cancel(QStringLiteral("session changed"));
    d->cancel = CancelToken::create();
    // Dropping the slots ends every wait on them; a refresh of the old account ends with them.
    d->pages.clear();
    // A refresh asked for in the new session must not join the old one's run.
    d->refreshFlight = std::make_unique<SingleFlight<void>>();
    d->refreshing = false;
    d->refreshFailed = false;
    d->refreshHeldBack = false;
    d->appendScheduled = false;
    d->cacheShown = false;
    d->staging.reset();
    d->rows->clear();
    // Goes straight to the loader; the cache is read only by start().
    if (d->started)
        load(Cursor());
    updateStatus();
}

void PagedStore::recompute(const Cursor *appended)
{
    const bool firstShown = d->pages.firstPageShown();
    // The common case of scrolling on: only the new page's unseen items, appended in place.
    if (appended && !d->options.order && !d->refreshing && firstShown
        && d->rows->appendPage(*d->pages.page(*appended), d->repeats())) {
        updateStatus();
        return;
    }
    // as_const picks the overload that returns pages for reading.
    QList<PagedItem> merged = PagedRows::merge(std::as_const(d->pages).pagesWithValue(), d->repeats());
    if (const Ordering &order = d->options.order)
        std::stable_sort(merged.begin(), merged.end(),
            [&order](const PagedItem &a, const PagedItem &b) { return order(a.value, b.value); });
    // Taken over only from a healthy list, so after a failure the rows from before it are still
    // there to show.
    if (!d->refreshing && firstShown)
        d->rows->setKept(merged);
    // Kept rows are shown during a refresh, after the first page failed, and while cached rows
    // wait for the first page. With 40 rows kept and a failed reload, all 40 stay.
    const bool showKept = d->refreshing || d->pages.failed(d->pages.cursors().front())
        || (d->cacheShown && !d->pages.page(Cursor()));
    d->rows->show(showKept ? d->rows->kept() : std::move(merged));
    updateStatus();
}

void PagedStore::updateStatus()
{
    setState(d->pages.status(!d->rows->shown().isEmpty(), d->refreshing, d->refreshFailed));
    // Sent on each call, whether or not the status differs.
    Q_EMIT changed();
}

void PagedStore::applyChange(const EntityChange &change)
{
    if (!d->options.applyChange)
        return;
    // One run serves every copy of the item. The pages must change along with the rows, or the
    // next full merge would bring the old item back.
    PagedChangeRun run(d->options.applyChange, change, d->pages);
    const bool rowsChanged = d->rows->edit([&run](PagedItem &item) { return run.apply(item); });
    run.applyAll(d->rows->kept());
    for (PagedPage *page : d->pages.pagesWithValue())
        run.applyAll(page->items);
    // Staged pages may have been fetched before the change; without this, swapping them in would
    // undo it.
    if (d->staging) {
        for (PagedPage &page : d->staging->pages)
            run.applyAll(page.items);
    }
    // Losing its last row can turn the list to Empty.
    if (rowsChanged)
        updateStatus();
}

void PagedStore::removeKey(const QString &key)
{
    for (PagedPage *page : d->pages.pagesWithValue())
        PagedRows::dropKey(page->items, key);
    if (d->staging) {
        for (PagedPage &page : d->staging->pages)
            PagedRows::dropKey(page.items, key);
    }
    // A key that is not shown may still be among the kept rows and would return with them; no
    // signal is due.
    if (indexOfKey(key) < 0) {
        PagedRows::dropKey(d->rows->kept(), key);
        return;
    }
    d->rows->removeKey(key);
    updateStatus();
}

void PagedStore::insertSorted(PagedItem item, const Ordering &before)
{
    // Does nothing until the first page has a value, since there is no page to place the item in
    // that would last.
    if (!before || !d->pages.page(d->pages.cursors().front()))
        return;
    // A new revision lets views see the row as changed even if the key was there before.
    item.revision = d->pages.nextRevision();
    const QList<PagedPage *> open = d->pages.pagesWithValue();
    // The old copy is dropped from all pages first; otherwise a merge would find the key twice.
    for (PagedPage *page : open)
        PagedRows::dropKey(page->items, item.key);
    PagedRows::placeInPages(open, item, before);
    if (d->staging) {
        QList<PagedPage *> staged;
        for (PagedPage &page : d->staging->pages) {
            PagedRows::dropKey(page.items, item.key);
            staged.append(&page);
        }
        PagedRows::placeInPages(staged, item, before);
    }
    // Done last, as it moves the item away.
    d->rows->insertSorted(std::move(item), before);
    updateStatus();
}

void PagedStore::followChanges(EntityChangeBus &bus)
{
    const QPointer<PagedStore> self(this);
    bus.subscribe(this, [self](const EntityChange &change) {
        // The handler holds a guarded pointer, so a change that comes after the store is gone is
        // ignored.
        if (self)
            self->applyChange(change);
    });
}

qsizetype PagedStore::count() const
{
    return d->rows->shown().size();
}

const PagedItem &PagedStore::at(qsizetype row) const
{
    // The row must be within 0 and count() - 1.
    return d->rows->shown().at(row);
}

const QList<PagedItem> &PagedStore::items() const
{
    return d->rows->shown();
}

qsizetype PagedStore::indexOfKey(const QString &key) const
{
    return d->rows->indexOfKey(key);
}

const QList<PagedStore::Cursor> &PagedStore::cursors() const
{
    return d->pages.cursors();
}

bool PagedStore::isRefreshing() const
{
    return d->refreshing;
}

CancelTokenPtr PagedStore::cancelToken() const
{
    // A refresh or a new session replaces the token, so ask for it anew for each request.
    return d->cancel;
}

// Reloading the open pages in place.

QCoro::Task<PagedStore::StagedReload> PagedStore::reloadOpenPages()
{
    // Loads the open pages one after another from the first, each by the next cursor of the page
    // before it, while the shown rows stay as they are. The result tells whether they were swapped
    // in, failed, or were overtaken.
    const QPointer<PagedStore> self(this);
    if (!mayLoad() || d->refreshing)
        co_return StagedReload::Dropped;
    d->started = true;
    const quint64 epoch = d->epoch;
    const quint64 run = ++d->lastStagedRun;
    // The pages shown: a next page that is still on its way or failed before it had a value is not one of them.
    const qsizetype pages = std::max<qsizetype>(d->pages.pagesWithValue().size(), 1);
    // Replacing the staging overtakes a reload already running.
    d->staging = PagedStoreStaging { run, {}, {} };
    // A copy: the store may be gone when a page comes.
    const Loader loader = d->options.load;
    // False once a newer reload, a refresh, a first-page reload or a new session has taken the
    // staging away. self is tested first, as d goes with the store.
    const auto current
        = [&self, epoch, run] { return self && self->d->epoch == epoch && self->d->staging && self->d->staging->run == run; };
    try {
        Cursor cursor;
        for (qsizetype i = 0; i < pages; ++i) {
            PageRequest request { cursor, d->options.pageSize, d->cancel };
            if (!loader)
                throw std::logic_error("a paged store without a loader");
            QCoro::Task<PagedPage> loading = loader(request);
            PagedPage page = co_await std::move(loading);
            if (!current() || request.cancelToken->isCancelled())
                co_return StagedReload::Dropped;
            const QList<Cursor> &earlier = d->staging->cursors;
            // The page's own cursor is not staged yet, so it is compared separately.
            d->checkNextCursor(
                page, [&](const QString &next) { return next == cursor || earlier.contains(Cursor(next)); });
            if (d->options.checkPage)
                d->options.checkPage(request, page);
            d->pages.stamp(page.items);
            const Cursor next = page.nextCursor;
            d->staging->cursors.append(cursor);
            d->staging->pages.append(std::move(page));
            // The new list may be shorter: with three pages open and no next cursor on the second,
            // two are swapped in.
            if (!next || next->isEmpty() || d->staging->cursors.contains(next))
                break;
            cursor = next;
        }
    } catch (...) {
        // An error in an overtaken reload is no failure of the list. A current one reports Failed
        // and leaves the shown pages alone.
        if (!current())
            co_return StagedReload::Dropped;
        d->staging.reset();
        co_return StagedReload::Failed;
    }
    swapInStaged();
    co_return StagedReload::Swapped;
}

void PagedStore::swapInStaged()
{
    PagedStoreStaging staged = std::move(*d->staging);
    // Emptied before the rows change, so handlers find the reload over.
    d->staging.reset();
    d->pages.replace(staged.cursors, std::move(staged.pages));
    d->refreshFailed = false;
    d->appendScheduled = false;
    d->cacheShown = false;
    // If the keys are the same as before, show() signals updates and no reset, so the view keeps
    // its place.
    recompute();
}

bool PagedStore::reloadingOpenPages() const
{
    return d->staging.has_value();
}

// Awaitable paging.

namespace {

QCoro::Task<void> pagedNothingToSettle()
{
    // A task that is finished from the start.
    co_return;
}

} // namespace

QCoro::Task<void> PagedStore::settledOf(Cursor cursor)
{
    const PagedPageSlot *slot = d->pages.find(cursor);
    // The cursor is a copy because the list it came from may change during the wait. Without a
    // slot no load was started, as when signed out, so this returns at once even though loading()
    // says true.
    if (!slot || !slot->loading)
        co_return;
    try {
        QCoro::Task<void> settled = slot->settled.future();
        co_await std::move(settled);
    } catch (...) {
        // The slot went away (a new session, back to the first page): nothing more to wait for.
    }
}

QCoro::Task<void> PagedStore::reloadFirstPageSettled()
{
    if (!d->started)
        start();
    else
        reloadFirstPage();
    // Also covers a start from the cache: the wait lasts until the load after it ends, whether it
    // succeeds or fails.
    return settledOf(Cursor());
}

QCoro::Task<void> PagedStore::moreSettled()
{
    const qsizetype opened = d->pages.cursors().size();
    // A caller that waits for each page is no burst of scroll events: a page that settled within this turn of
    // the event loop (a loader that answers at once) may be followed by the next one at once.
    if (!d->pages.loading(d->pages.cursors().back()))
        d->appendScheduled = false;
    more();
    // Refused (the end, a refresh, a page loading or failed): nothing to wait for.
    if (d->pages.cursors().size() == opened)
        return pagedNothingToSettle();
    return settledOf(d->pages.cursors().back());
}

QCoro::Task<void> PagedStore::retryMoreSettled()
{
    retryMore();
    // If the last page was loading already, this waits for that load.
    return settledOf(d->pages.cursors().back());
}

PagedStore::Cursor PagedStore::nextCursor() const
{
    return d->pages.nextCursor();
}

bool PagedStore::firstPageLoading() const
{
    // Also true before the first load has begun.
    return d->pages.loading(d->pages.cursors().front());
}

bool PagedStore::firstPageLoaded() const
{
    // Stays true after a failed reload that kept the page; cached rows alone do not make it true.
    return d->pages.page(d->pages.cursors().front()) != nullptr;
}

bool PagedStore::firstPageFailed() const
{
    return d->pages.failed(d->pages.cursors().front());
}

bool PagedStore::showingCachedPage() const
{
    return d->cacheShown;
}

std::exception_ptr PagedStore::firstPageError() const
{
    const PagedPageSlot *slot = d->pages.find(d->pages.cursors().front());
    return slot ? slot->error : nullptr;
}

bool PagedStore::loadingMore() const
{
    // With one page open, the last is the first, whose loading is reported by firstPageLoading().
    return d->pages.cursors().size() > 1 && d->pages.loading(d->pages.cursors().back());
}

bool PagedStore::lastPageFailed() const
{
    return d->pages.cursors().size() > 1 && d->pages.failed(d->pages.cursors().back());
}

std::exception_ptr PagedStore::lastPageError() const
{
    // A failed page has a slot, so find() is not null here.
    return lastPageFailed() ? d->pages.find(d->pages.cursors().back())->error : nullptr;
}
