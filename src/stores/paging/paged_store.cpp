#include "stores/paging/paged_store.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/single_flight.h"
#include "models/common/entity_change.h"
#include "platform/session/session_identity.h"
#include "stores/changes/entity_change_bus.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <map>
#include <utility>

// One opened page. A reload keeps the previous page, and so does a failure.
struct PagedStoreSlot {
    std::optional<PagedPage> page;
    bool loading = true;
    std::exception_ptr error;
    quint64 run = 0;
    // Settled when the load in flight ends; a refresh awaits it.
    Completer<void> settled;
};

// The pages of a running reloadOpenPages(), kept apart from the rows until they are swapped in.
struct PagedStoreStaging {
    quint64 run = 0;
    QList<std::optional<QString>> cursors;
    QList<PagedPage> pages;
};

struct PagedStore::Impl {
    Options options;
    QList<Cursor> cursors { Cursor() };
    std::map<Cursor, PagedStoreSlot> slots;
    quint64 lastRun = 0;
    quint64 lastRevision = 0;
    // Grows at every change of session identity and at destruction: loads of an older epoch are dropped.
    quint64 epoch = 0;
    // The merged rows of the last change in which the first page had a value and no error, outside a refresh.
    QList<PagedItem> lastItems;
    QList<PagedItem> shown;
    QHash<QString, qsizetype> rowOfKey;
    bool started = false;
    bool refreshing = false;
    bool refreshFailed = false;
    bool appendScheduled = false;
    std::optional<PagedStoreStaging> staging;
    quint64 lastStagedRun = 0;
    std::optional<SessionIdentity> identity;
    CancelTokenPtr cancel = CancelToken::create();
    std::unique_ptr<SingleFlight<void>> refreshFlight = std::make_unique<SingleFlight<void>>();

    [[nodiscard]] const PagedStoreSlot *find(const Cursor &cursor) const
    {
        const auto it = slots.find(cursor);
        return it == slots.end() ? nullptr : &it->second;
    }
    [[nodiscard]] bool loading(const Cursor &cursor) const
    {
        const PagedStoreSlot *slot = find(cursor);
        return !slot || slot->loading;
    }
    [[nodiscard]] bool failed(const Cursor &cursor) const
    {
        const PagedStoreSlot *slot = find(cursor);
        return slot && slot->error;
    }
    [[nodiscard]] const PagedPage *page(const Cursor &cursor) const
    {
        const PagedStoreSlot *slot = find(cursor);
        return slot && slot->page ? &*slot->page : nullptr;
    }
    [[nodiscard]] bool firstPageShown() const { return page(cursors.front()) && !failed(cursors.front()); }
};

PagedStore::PagedStore(Options options, QObject *parent)
    : StateHolder<PagedListStatus>(PagedListStatus {}, parent)
    , d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    if (d->options.pageSize <= 0)
        d->options.pageSize = Options {}.pageSize;
}

PagedStore::~PagedStore()
{
    ++d->epoch;
    d->cancel->cancel(QStringLiteral("paged store destroyed"));
}

bool PagedStore::mayLoad() const
{
    return !d->identity || d->identity->hasAuthenticatedUser();
}

void PagedStore::start()
{
    if (d->started)
        return;
    d->started = true;
    load(Cursor());
    updateStatus();
}

QCoro::Task<void> PagedStore::refresh()
{
    return d->refreshFlight->run([this] { return runRefresh(); });
}

void PagedStore::more()
{
    if (d->refreshing || d->appendScheduled || !d->started)
        return;
    const Cursor &last = d->cursors.back();
    const PagedPage *page = d->page(last);
    if (d->loading(last) || d->failed(last) || !page)
        return;
    const Cursor next = page->nextCursor;
    if (!next || next->isEmpty() || d->cursors.contains(next))
        return;
    d->appendScheduled = true;
    d->cursors.append(next);
    load(next);
    updateStatus();
    // One cursor per turn of the event loop: a burst of scroll events must not open several pages.
    QTimer::singleShot(0, this, [this] { d->appendScheduled = false; });
}

void PagedStore::retryMore()
{
    if (d->refreshing || !d->started)
        return;
    if (!d->loading(d->cursors.back())) {
        load(d->cursors.back());
        updateStatus();
    }
}

void PagedStore::reloadFirstPage()
{
    if (!d->started)
        return;
    d->staging.reset();
    load(Cursor());
    updateStatus();
}

void PagedStore::load(const Cursor &cursor)
{
    if (!mayLoad())
        return;
    PagedStoreSlot &slot = d->slots[cursor];
    slot.run = ++d->lastRun;
    slot.loading = true;
    slot.error = nullptr;
    if (slot.settled.isCompleted())
        slot.settled = Completer<void>();
    PageRequest request { cursor, d->options.pageSize, d->cancel };
    fireAndForget(fetch(std::move(request), slot.run, d->epoch));
}

QCoro::Task<void> PagedStore::fetch(PageRequest request, quint64 run, quint64 epoch)
{
    const QPointer<PagedStore> self(this);
    // A copy: the store may be gone when the load ends.
    const Loader loader = d->options.load;
    std::optional<PagedPage> page;
    std::exception_ptr error;
    try {
        if (!loader)
            throw std::logic_error("a paged store without a loader");
        QCoro::Task<PagedPage> loading = loader(request);
        page.emplace(co_await std::move(loading));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->d->epoch != epoch || request.cancelToken->isCancelled())
        co_return;
    if (page && self->d->options.checkPage) {
        try {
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
    const auto it = d->slots.find(cursor);
    // Released (the list went back to its first page) or overtaken by a newer load.
    if (it == d->slots.end() || it->second.run != run)
        return;
    PagedStoreSlot &slot = it->second;
    const bool hadValue = slot.page.has_value();
    slot.loading = false;
    slot.error = error;
    if (page) {
        for (PagedItem &item : page->items)
            item.revision = ++d->lastRevision;
        slot.page = std::move(page);
    }
    Completer<void> settled = slot.settled;
    const bool appendedPage = !error && !hadValue && d->cursors.size() > 1 && cursor == d->cursors.back();
    if (!cursor && !d->refreshing && slot.page && d->cursors.size() > 1) {
        resetToFirstPage();
        recompute();
    } else if (appendedPage) {
        recompute(&cursor);
    } else {
        recompute();
    }
    settled.complete();
}

QCoro::Task<void> PagedStore::runRefresh()
{
    const QPointer<PagedStore> self(this);
    const quint64 epoch = d->epoch;
    // Signed out: nothing to reload, and nothing to wait for.
    if (!mayLoad())
        co_return;
    if (!d->started) {
        d->started = true;
        load(Cursor());
    }
    d->staging.reset();
    d->refreshing = true;
    d->refreshFailed = false;
    updateStatus();
    bool failed = false;
    try {
        if (!d->loading(Cursor())) {
            // The pages in flight belong to the list this refresh replaces.
            cancelLoads();
            load(Cursor());
        }
        QCoro::Task<void> settled = d->slots[Cursor()].settled.future();
        co_await std::move(settled);
        if (!self || self->d->epoch != epoch)
            co_return;
        if (std::exception_ptr error = d->slots[Cursor()].error)
            std::rethrow_exception(error);
        resetToFirstPage();
        recompute();
        if (const auto onRefresh = d->options.onRefresh) {
            QCoro::Task<void> summary = onRefresh();
            co_await std::move(summary);
        }
    } catch (...) {
        failed = true;
    }
    if (!self || self->d->epoch != epoch)
        co_return;
    if (failed)
        d->refreshFailed = true;
    d->refreshing = false;
    recompute();
}

void PagedStore::cancelLoads()
{
    d->cancel->cancel(QStringLiteral("paged store refresh"));
    d->cancel = CancelToken::create();
    for (auto &[cursor, slot] : d->slots) {
        if (!slot.loading || !cursor)
            continue;
        // Shown as a failed page (retry row) should the refresh fail and keep this page open.
        slot.run = ++d->lastRun;
        slot.loading = false;
        slot.error = std::make_exception_ptr(std::runtime_error("cancelled by a refresh"));
        slot.settled.complete();
    }
}

void PagedStore::resetToFirstPage()
{
    d->cursors = { Cursor() };
    for (auto it = d->slots.begin(); it != d->slots.end();) {
        if (it->first)
            it = d->slots.erase(it);
        else
            ++it;
    }
}

void PagedStore::setSessionIdentity(const SessionIdentity &identity)
{
    if (d->identity == identity)
        return;
    const bool first = !d->identity;
    d->identity = identity;
    if (first && d->slots.empty())
        return;
    clearForNewSession();
}

void PagedStore::clearForNewSession()
{
    ++d->epoch;
    d->cancel->cancel(QStringLiteral("session changed"));
    d->cancel = CancelToken::create();
    // Dropping the slots ends every wait on them; a refresh of the old account ends with them.
    d->slots.clear();
    d->cursors = { Cursor() };
    d->refreshFlight = std::make_unique<SingleFlight<void>>();
    d->refreshing = false;
    d->refreshFailed = false;
    d->appendScheduled = false;
    d->staging.reset();
    Q_EMIT itemsAboutToBeReset();
    d->lastItems.clear();
    d->shown.clear();
    d->rowOfKey.clear();
    Q_EMIT itemsReset();
    if (d->started)
        load(Cursor());
    updateStatus();
}

void PagedStore::recompute(const Cursor *appended)
{
    const bool firstShown = d->firstPageShown();
    const bool latest = d->options.repeats == Repeats::LatestContent;
    if (appended && !d->refreshing && firstShown) {
        // The common case of scrolling on: only the new page's unseen items, appended in place.
        const qsizetype from = d->shown.size();
        QList<PagedItem> fresh;
        QHash<QString, qsizetype> freshAt;
        QList<qsizetype> replaced;
        for (const PagedItem &item : d->page(*appended)->items) {
            if (const auto row = d->rowOfKey.constFind(item.key); row != d->rowOfKey.constEnd()) {
                if (latest) {
                    d->shown[*row] = item;
                    d->lastItems[*row] = item;
                    replaced.append(*row);
                }
                continue;
            }
            if (const auto at = freshAt.constFind(item.key); at != freshAt.constEnd()) {
                if (latest)
                    fresh[*at] = item;
                continue;
            }
            freshAt.insert(item.key, fresh.size());
            fresh.append(item);
        }
        for (const qsizetype row : std::as_const(replaced))
            Q_EMIT itemsUpdated(row, row);
        if (!fresh.isEmpty()) {
            Q_EMIT itemsAboutToBeInserted(from, fresh.size());
            for (const PagedItem &item : std::as_const(fresh)) {
                d->rowOfKey.insert(item.key, d->shown.size());
                d->shown.append(item);
                d->lastItems.append(item);
            }
            Q_EMIT itemsInserted(from, fresh.size());
        }
        updateStatus();
        return;
    }
    QList<PagedItem> merged;
    QHash<QString, qsizetype> mergedAt;
    for (const Cursor &cursor : std::as_const(d->cursors)) {
        const PagedPage *page = d->page(cursor);
        if (!page)
            continue;
        for (const PagedItem &item : page->items) {
            if (const auto at = mergedAt.constFind(item.key); at != mergedAt.constEnd()) {
                if (latest)
                    merged[*at] = item;
                continue;
            }
            mergedAt.insert(item.key, merged.size());
            merged.append(item);
        }
    }
    if (!d->refreshing && firstShown)
        d->lastItems = merged;
    replaceShown((d->refreshing || d->failed(d->cursors.front())) ? d->lastItems : std::move(merged));
    updateStatus();
}

void PagedStore::replaceShown(QList<PagedItem> next)
{
    const QList<PagedItem> &old = d->shown;
    const qsizetype limit = std::min(old.size(), next.size());
    qsizetype common = 0;
    while (common < limit && old.at(common).key == next.at(common).key)
        ++common;
    if (common != old.size() && common != next.size()) {
        Q_EMIT itemsAboutToBeReset();
        d->shown = std::move(next);
        rebuildKeyIndex();
        Q_EMIT itemsReset();
        return;
    }
    QList<std::pair<qsizetype, qsizetype>> updated;
    for (qsizetype i = 0; i < common; ++i) {
        if (old.at(i).revision == next.at(i).revision)
            continue;
        if (!updated.isEmpty() && updated.back().second == i - 1)
            updated.back().second = i;
        else
            updated.append({ i, i });
    }
    const qsizetype oldSize = old.size();
    const qsizetype newSize = next.size();
    if (newSize > oldSize)
        Q_EMIT itemsAboutToBeInserted(oldSize, newSize - oldSize);
    else if (newSize < oldSize)
        Q_EMIT itemsAboutToBeRemoved(newSize, oldSize - newSize);
    d->shown = std::move(next);
    if (newSize != oldSize)
        rebuildKeyIndex();
    if (newSize > oldSize)
        Q_EMIT itemsInserted(oldSize, newSize - oldSize);
    else if (newSize < oldSize)
        Q_EMIT itemsRemoved(newSize, oldSize - newSize);
    for (const auto &[first, last] : std::as_const(updated))
        Q_EMIT itemsUpdated(first, last);
}

void PagedStore::rebuildKeyIndex()
{
    d->rowOfKey.clear();
    d->rowOfKey.reserve(d->shown.size());
    for (qsizetype i = 0; i < d->shown.size(); ++i)
        d->rowOfKey.insert(d->shown.at(i).key, i);
}

void PagedStore::updateStatus()
{
    const Cursor &firstCursor = d->cursors.front();
    const Cursor &lastCursor = d->cursors.back();
    const bool firstLoading = d->loading(firstCursor);
    const bool firstFailed = d->failed(firstCursor);
    const PagedPage *last = d->page(lastCursor);
    const bool shownItems = !d->shown.isEmpty();
    bool hasMore = false;
    if (last) {
        const Cursor &next = last->nextCursor;
        // A cursor that repeats ends the list.
        hasMore = next && !next->isEmpty() && !d->cursors.contains(next);
    }
    PagedListStatus status;
    status.refreshFailed = d->refreshFailed || (firstFailed && shownItems);
    status.refreshEnabled = !d->refreshing;
    if (firstLoading && !shownItems)
        status.body = PagedListStatus::Body::Spinner;
    else if (firstFailed && !shownItems)
        status.body = PagedListStatus::Body::LoadFailed;
    else if (!shownItems)
        status.body = PagedListStatus::Body::Empty;
    else
        status.body = PagedListStatus::Body::None;
    const bool moreThanOnePage = d->cursors.size() > 1;
    if (!d->refreshing && (shownItems || hasMore || moreThanOnePage)) {
        if (d->loading(lastCursor))
            status.end = PagedListStatus::End::Spinner;
        else if (d->failed(lastCursor) && moreThanOnePage)
            status.end = PagedListStatus::End::LoadMoreFailed;
        else if (hasMore)
            status.end = PagedListStatus::End::LoadMore;
        else
            status.end = PagedListStatus::End::NoMore;
    }
    setState(status);
    Q_EMIT changed();
}

void PagedStore::applyChange(const EntityChange &change)
{
    if (!d->options.applyChange)
        return;
    // The first copy of an item decides for every copy that shares its revision; others are applied anew.
    struct Outcome {
        quint64 oldRevision;
        PagedItemChange result;
        PagedItem item;
    };
    QHash<QString, Outcome> outcomes;
    auto applyOne = [&](PagedItem &item) {
        const auto known = outcomes.constFind(item.key);
        if (known != outcomes.cend() && known->oldRevision == item.revision) {
            if (known->result == PagedItemChange::Updated)
                item = known->item;
            return known->result;
        }
        const quint64 oldRevision = item.revision;
        const PagedItemChange result = d->options.applyChange(item.value, change);
        if (result == PagedItemChange::Updated)
            item.revision = ++d->lastRevision;
        if (result != PagedItemChange::Unchanged)
            outcomes.insert(item.key, Outcome { oldRevision, result, item });
        return result;
    };
    auto applyAll = [&](QList<PagedItem> &items) {
        QList<qsizetype> removed;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (applyOne(items[i]) == PagedItemChange::Removed)
                removed.append(i);
        }
        for (qsizetype i = removed.size() - 1; i >= 0; --i)
            items.removeAt(removed.at(i));
    };

    QList<std::pair<qsizetype, qsizetype>> updated;
    QList<qsizetype> removed;
    for (qsizetype i = 0; i < d->shown.size(); ++i) {
        const PagedItemChange result = applyOne(d->shown[i]);
        if (result == PagedItemChange::Removed) {
            removed.append(i);
        } else if (result == PagedItemChange::Updated) {
            if (!updated.isEmpty() && updated.back().second == i - 1)
                updated.back().second = i;
            else
                updated.append({ i, i });
        }
    }
    applyAll(d->lastItems);
    for (auto &[cursor, slot] : d->slots) {
        if (slot.page)
            applyAll(slot.page->items);
    }
    if (d->staging) {
        for (PagedPage &page : d->staging->pages)
            applyAll(page.items);
    }
    if (updated.isEmpty() && removed.isEmpty())
        return;
    for (const auto &[first, last] : std::as_const(updated))
        Q_EMIT itemsUpdated(first, last);
    // From the bottom up, so the rows still to go keep their indexes; one signal per run of rows.
    qsizetype i = removed.size() - 1;
    while (i >= 0) {
        qsizetype j = i;
        while (j > 0 && removed.at(j - 1) == removed.at(j) - 1)
            --j;
        Q_EMIT itemsAboutToBeRemoved(removed.at(j), i - j + 1);
        d->shown.remove(removed.at(j), i - j + 1);
        Q_EMIT itemsRemoved(removed.at(j), i - j + 1);
        i = j - 1;
    }
    if (!removed.isEmpty())
        rebuildKeyIndex();
    updateStatus();
}

namespace {

// Takes every row of the key out of items; true when one was there.
bool pagedDropKey(QList<PagedItem> &items, const QString &key)
{
    return items.removeIf([&key](const PagedItem &row) { return row.key == key; }) > 0;
}

// The row before which item goes, or the end.
qsizetype pagedSortedPlace(const QList<PagedItem> &items, const PagedItem &item, const PagedStore::Ordering &before)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (before(item.value, items.at(i).value))
            return i;
    }
    return items.size();
}

// Puts item into the first of pages that holds a row it goes before, else at the end of the last one.
void pagedPlaceInPages(const QList<PagedPage *> &pages, const PagedItem &item, const PagedStore::Ordering &before)
{
    if (pages.isEmpty())
        return;
    for (PagedPage *page : pages) {
        const qsizetype at = pagedSortedPlace(page->items, item, before);
        if (at < page->items.size()) {
            page->items.insert(at, item);
            return;
        }
    }
    pages.back()->items.append(item);
}

} // namespace

void PagedStore::insertSorted(PagedItem item, const Ordering &before)
{
    if (!before || !d->page(d->cursors.front()))
        return;
    item.revision = ++d->lastRevision;
    QList<PagedPage *> open;
    for (const Cursor &cursor : std::as_const(d->cursors)) {
        if (auto it = d->slots.find(cursor); it != d->slots.end() && it->second.page) {
            pagedDropKey(it->second.page->items, item.key);
            open.append(&*it->second.page);
        }
    }
    pagedPlaceInPages(open, item, before);
    pagedDropKey(d->lastItems, item.key);
    d->lastItems.insert(pagedSortedPlace(d->lastItems, item, before), item);
    if (d->staging) {
        QList<PagedPage *> staged;
        for (PagedPage &page : d->staging->pages) {
            pagedDropKey(page.items, item.key);
            staged.append(&page);
        }
        pagedPlaceInPages(staged, item, before);
    }
    const qsizetype old = indexOfKey(item.key);
    QList<PagedItem> others = d->shown;
    if (old >= 0)
        others.removeAt(old);
    const qsizetype at = pagedSortedPlace(others, item, before);
    if (old >= 0 && old == at) {
        // The same place: the row changes in place.
        d->shown[old] = std::move(item);
        Q_EMIT itemsUpdated(old, old);
        updateStatus();
        return;
    }
    if (old >= 0) {
        Q_EMIT itemsAboutToBeRemoved(old, 1);
        d->shown.removeAt(old);
        rebuildKeyIndex();
        Q_EMIT itemsRemoved(old, 1);
    }
    Q_EMIT itemsAboutToBeInserted(at, 1);
    d->shown.insert(at, std::move(item));
    rebuildKeyIndex();
    Q_EMIT itemsInserted(at, 1);
    updateStatus();
}

void PagedStore::followChanges(EntityChangeBus &bus)
{
    const QPointer<PagedStore> self(this);
    bus.subscribe(this, [self](const EntityChange &change) {
        if (self)
            self->applyChange(change);
    });
}

qsizetype PagedStore::count() const
{
    return d->shown.size();
}

const PagedItem &PagedStore::at(qsizetype row) const
{
    return d->shown.at(row);
}

const QList<PagedItem> &PagedStore::items() const
{
    return d->shown;
}

qsizetype PagedStore::indexOfKey(const QString &key) const
{
    return d->rowOfKey.value(key, -1);
}

const QList<PagedStore::Cursor> &PagedStore::cursors() const
{
    return d->cursors;
}

bool PagedStore::isRefreshing() const
{
    return d->refreshing;
}

CancelTokenPtr PagedStore::cancelToken() const
{
    return d->cancel;
}

// Reloading the open pages in place.

QCoro::Task<PagedStore::StagedReload> PagedStore::reloadOpenPages()
{
    const QPointer<PagedStore> self(this);
    if (!mayLoad() || d->refreshing)
        co_return StagedReload::Dropped;
    d->started = true;
    const quint64 epoch = d->epoch;
    const quint64 run = ++d->lastStagedRun;
    // The pages shown: a next page that is still on its way or failed before it had a value is not one of them.
    qsizetype pages = 0;
    for (const Cursor &open : std::as_const(d->cursors)) {
        if (d->page(open))
            ++pages;
    }
    pages = std::max<qsizetype>(pages, 1);
    d->staging = PagedStoreStaging { run, {}, {} };
    // A copy: the store may be gone when a page comes.
    const Loader loader = d->options.load;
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
            if (d->options.checkPage)
                d->options.checkPage(request, page);
            for (PagedItem &item : page.items)
                item.revision = ++d->lastRevision;
            const Cursor next = page.nextCursor;
            d->staging->cursors.append(cursor);
            d->staging->pages.append(std::move(page));
            if (!next || next->isEmpty() || d->staging->cursors.contains(next))
                break;
            cursor = next;
        }
    } catch (...) {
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
    d->staging.reset();
    // Loads still in flight (a next page asked for meanwhile) belong to the pages this replaces: their answers find
    // no slot of theirs, and whoever waits on them is let go.
    for (auto &[cursor, slot] : d->slots)
        slot.settled.complete();
    d->slots.clear();
    d->cursors.clear();
    for (qsizetype i = 0; i < staged.cursors.size(); ++i) {
        PagedStoreSlot &slot = d->slots[staged.cursors.at(i)];
        slot.page = std::move(staged.pages[i]);
        slot.loading = false;
        slot.run = ++d->lastRun;
        slot.settled.complete();
        d->cursors.append(staged.cursors.at(i));
    }
    d->refreshFailed = false;
    d->appendScheduled = false;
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
    co_return;
}

} // namespace

QCoro::Task<void> PagedStore::settledOf(Cursor cursor)
{
    const auto it = d->slots.find(cursor);
    if (it == d->slots.end() || !it->second.loading)
        co_return;
    try {
        QCoro::Task<void> settled = it->second.settled.future();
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
    return settledOf(Cursor());
}

QCoro::Task<void> PagedStore::moreSettled()
{
    const qsizetype opened = d->cursors.size();
    // A caller that waits for each page is no burst of scroll events: a page that settled within this turn of
    // the event loop (a loader that answers at once) may be followed by the next one at once.
    if (!d->loading(d->cursors.back()))
        d->appendScheduled = false;
    more();
    // Refused (the end, a refresh, a page loading or failed): nothing to wait for.
    if (d->cursors.size() == opened)
        return pagedNothingToSettle();
    return settledOf(d->cursors.back());
}

QCoro::Task<void> PagedStore::retryMoreSettled()
{
    retryMore();
    return settledOf(d->cursors.back());
}

PagedStore::Cursor PagedStore::nextCursor() const
{
    const PagedPage *last = d->page(d->cursors.back());
    if (!last || d->loading(d->cursors.back()) || d->failed(d->cursors.back()))
        return std::nullopt;
    const Cursor &next = last->nextCursor;
    if (!next || next->isEmpty() || d->cursors.contains(next))
        return std::nullopt;
    return next;
}

bool PagedStore::firstPageLoading() const
{
    return d->loading(d->cursors.front());
}

bool PagedStore::firstPageLoaded() const
{
    return d->page(d->cursors.front()) != nullptr;
}

bool PagedStore::firstPageFailed() const
{
    return d->failed(d->cursors.front());
}

std::exception_ptr PagedStore::firstPageError() const
{
    const PagedStoreSlot *slot = d->find(d->cursors.front());
    return slot ? slot->error : nullptr;
}

bool PagedStore::lastPageFailed() const
{
    return d->cursors.size() > 1 && d->failed(d->cursors.back());
}

std::exception_ptr PagedStore::lastPageError() const
{
    return lastPageFailed() ? d->find(d->cursors.back())->error : nullptr;
}
