/*
 * Keeps the opened pages as two structures that must agree: the list of cursors in the order
 * opened, and a map from cursor to slot. The list never becomes empty, which front() and back()
 * rely on. A load takes its number from beginLoad() and hands it back to current(), which finds
 * the slot only while no newer load, release or replacement has come between. status() derives the
 * rows from the slots on demand, so nothing of it is stored here.
 */
#include "stores/paging/paged_pages.h"

const PagedPageSlot *PagedPages::find(const Cursor &cursor) const
{
    // The pointer is into the map, so it holds until this slot is erased, whatever is added or
    // erased beside it.
    const auto it = m_slots.find(cursor);
    return it == m_slots.end() ? nullptr : &it->second;
}

bool PagedPages::loading(const Cursor &cursor) const
{
    const PagedPageSlot *slot = find(cursor);
    return !slot || slot->loading;
}

bool PagedPages::failed(const Cursor &cursor) const
{
    const PagedPageSlot *slot = find(cursor);
    return slot && slot->error;
}

const PagedPage *PagedPages::page(const Cursor &cursor) const
{
    // Can be non-null while failed() is true: a failed reload leaves the earlier value in place.
    const PagedPageSlot *slot = find(cursor);
    return slot && slot->page ? &*slot->page : nullptr;
}

bool PagedPages::firstPageShown() const
{
    return page(m_cursors.front()) && !failed(m_cursors.front());
}

bool PagedPages::opensNewPage(const Cursor &next) const
{
    return next && !next->isEmpty() && !m_cursors.contains(next);
}

bool PagedPages::openedBefore(const Cursor &from, const QString &next) const
{
    // The page at from counts too. With none, "a", "b" open and from "a", end is 2: next "a" is
    // found, next "b" is not.
    const qsizetype at = m_cursors.indexOf(from);
    const qsizetype end = at < 0 ? m_cursors.size() : at + 1;
    for (qsizetype i = 0; i < end; ++i) {
        // The first page's cursor is none and equals no string, not even an empty one.
        if (m_cursors.at(i) == next)
            return true;
    }
    return false;
}

PagedPages::Cursor PagedPages::nextCursor() const
{
    const Cursor &lastCursor = m_cursors.back();
    const PagedPage *last = page(lastCursor);
    if (!last || loading(lastCursor) || failed(lastCursor) || !opensNewPage(last->nextCursor))
        return std::nullopt;
    return last->nextCursor;
}

QList<const PagedPage *> PagedPages::pagesWithValue() const
{
    QList<const PagedPage *> pages;
    for (const Cursor &cursor : m_cursors) {
        if (const PagedPage *value = page(cursor))
            pages.append(value);
    }
    return pages;
}

QList<PagedPage *> PagedPages::pagesWithValue()
{
    QList<PagedPage *> pages;
    // as_const keeps the loop from detaching the shared cursor list.
    for (const Cursor &cursor : std::as_const(m_cursors)) {
        if (const auto it = m_slots.find(cursor); it != m_slots.end() && it->second.page)
            pages.append(&*it->second.page);
    }
    return pages;
}

void PagedPages::append(const Cursor &cursor)
{
    m_cursors.append(cursor);
}

quint64 PagedPages::beginLoad(const Cursor &cursor)
{
    PagedPageSlot &slot = m_slots[cursor];
    // The new number overtakes the load before it: with 4 in flight, this gives 5, and the answer
    // bringing 4 gets null from current().
    slot.run = ++m_lastRun;
    slot.loading = true;
    slot.error = nullptr;
    // A completer still pending is kept, so whoever waited on an overtaken load waits on for this
    // one.
    if (slot.settled.isCompleted())
        slot.settled = Completer<void>();
    return slot.run;
}

PagedPageSlot *PagedPages::current(const Cursor &cursor, quint64 run)
{
    const auto it = m_slots.find(cursor);
    return it == m_slots.end() || it->second.run != run ? nullptr : &it->second;
}

void PagedPages::stamp(QList<PagedItem> &items)
{
    // Even an item loaded again unchanged gets a new number and so counts as changed.
    for (PagedItem &item : items)
        item.revision = ++m_lastRevision;
}

void PagedPages::failLaterLoads(const std::exception_ptr &error)
{
    for (auto &[cursor, slot] : m_slots) {
        if (!slot.loading || !cursor)
            continue;
        // Without a new number, a late answer would still find the slot and overwrite the error.
        slot.run = ++m_lastRun;
        slot.loading = false;
        slot.error = error;
        slot.settled.complete();
    }
}

void PagedPages::keepFirstPageOnly()
{
    m_cursors = { Cursor() };
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it->first)
            it = m_slots.erase(it);
        else
            ++it;
    }
}

void PagedPages::clear()
{
    // The counters go on from where they are, so no answer from before can match a load begun
    // later.
    m_slots.clear();
    m_cursors = { Cursor() };
}

void PagedPages::replace(const QList<Cursor> &cursors, QList<PagedPage> pages)
{
    // Loads still in flight (a next page asked for meanwhile) belong to the pages this replaces: their answers find
    // no slot of theirs, and whoever waits on them is let go.
    for (auto &[cursor, slot] : m_slots)
        slot.settled.complete();
    m_slots.clear();
    m_cursors.clear();
    for (qsizetype i = 0; i < cursors.size(); ++i) {
        // cursors and pages run in parallel, so there must be a page for each cursor.
        PagedPageSlot &slot = m_slots[cursors.at(i)];
        slot.page = std::move(pages[i]);
        slot.loading = false;
        slot.run = ++m_lastRun;
        slot.settled.complete();
        m_cursors.append(cursors.at(i));
    }
    if (m_cursors.isEmpty())
        m_cursors = { Cursor() };
}

PagedListStatus PagedPages::status(bool shownItems, bool refreshing, bool refreshFailed) const
{
    const Cursor &firstCursor = m_cursors.front();
    const Cursor &lastCursor = m_cursors.back();
    const bool firstLoading = loading(firstCursor);
    const bool firstFailed = failed(firstCursor);
    const PagedPage *last = page(lastCursor);
    // A cursor that repeats ends the list.
    const bool hasMore = last && opensNewPage(last->nextCursor);
    PagedListStatus status;
    // A first page that failed to reload outside a refresh also counts, as long as rows are there
    // to put the message above.
    status.refreshFailed = refreshFailed || (firstFailed && shownItems);
    status.refreshEnabled = !refreshing;
    if (firstLoading && !shownItems)
        status.body = PagedListStatus::Body::Spinner;
    else if (firstFailed && !shownItems)
        status.body = PagedListStatus::Body::LoadFailed;
    else if (!shownItems)
        status.body = PagedListStatus::Body::Empty;
    else
        status.body = PagedListStatus::Body::None;
    const bool moreThanOnePage = m_cursors.size() > 1;
    // An empty only page without a new next cursor gets no end row; an empty one with a new cursor
    // gets Empty and LoadMore together.
    if (!refreshing && (shownItems || hasMore || moreThanOnePage)) {
        if (loading(lastCursor))
            status.end = PagedListStatus::End::Spinner;
        else if (failed(lastCursor) && moreThanOnePage)
            status.end = PagedListStatus::End::LoadMoreFailed;
        else if (hasMore)
            status.end = PagedListStatus::End::LoadMore;
        else
            status.end = PagedListStatus::End::NoMore;
    }
    return status;
}
