#pragma once

#include "async/completer.h"
#include "stores/paging/paged_list_status.h"
#include "stores/paging/paged_page.h"

#include <exception>
#include <map>
#include <optional>

// One opened page. A reload keeps the previous page, and so does a failure.
struct PagedPageSlot final {
    std::optional<PagedPage> page;
    bool loading = true;
    std::exception_ptr error;
    // The load in flight: an answer that brings another number was overtaken.
    quint64 run = 0;
    // Settled when the load in flight ends; a refresh awaits it.
    Completer<void> settled;
};

// The pages a paged store has opened, by cursor, in the order they were opened (the first page's cursor is none):
// each one's last value, whether it loads and how its last load ended, and the status rows they call for. It
// numbers the loads, so that an answer a newer load overtook is recognised, and the items, so that a view repaints
// only the rows that changed. A cursor without a slot counts as loading (its first load is about to start).
class PagedPages final {
public:
    using Cursor = std::optional<QString>;

    [[nodiscard]] const QList<Cursor> &cursors() const { return m_cursors; }
    [[nodiscard]] const PagedPageSlot *find(const Cursor &cursor) const;
    [[nodiscard]] bool loading(const Cursor &cursor) const;
    [[nodiscard]] bool failed(const Cursor &cursor) const;
    [[nodiscard]] const PagedPage *page(const Cursor &cursor) const;
    [[nodiscard]] bool hasSlots() const { return !m_slots.empty(); }
    // The first page has a value and its last load did not fail.
    [[nodiscard]] bool firstPageShown() const;
    // Whether next opens a page: a cursor that is none, empty or one opened already ends the list.
    [[nodiscard]] bool opensNewPage(const Cursor &next) const;
    // Whether next is the cursor of the page opened at from or of one opened before it (every open page's when
    // from is not open).
    [[nodiscard]] bool openedBefore(const Cursor &from, const QString &next) const;
    // The cursor after the last page; none at the end of the list or while the last page has no value, loads or
    // failed.
    [[nodiscard]] Cursor nextCursor() const;
    // The opened pages that have a value, in order.
    [[nodiscard]] QList<const PagedPage *> pagesWithValue() const;
    [[nodiscard]] QList<PagedPage *> pagesWithValue();

    // Opens cursor after the last page (its load is started with beginLoad()).
    void append(const Cursor &cursor);
    // Starts a load of cursor's page, its slot made when missing: the number its answer must bring.
    quint64 beginLoad(const Cursor &cursor);
    // The slot of cursor while run is the load in flight there, else null (released, or overtaken).
    [[nodiscard]] PagedPageSlot *current(const Cursor &cursor, quint64 run);
    // Gives every item a revision of its own.
    void stamp(QList<PagedItem> &items);
    [[nodiscard]] quint64 nextRevision() { return ++m_lastRevision; }
    // Ends the loads in flight of every page but the first with error: should the list keep those pages, they show
    // as failed (a retry row); whoever waits on them is let go.
    void failLaterLoads(const std::exception_ptr &error);
    // Back to the first page alone.
    void keepFirstPageOnly();
    // Drops every page; every wait on them ends.
    void clear();
    // Puts these pages, loaded, in place of every open one; whoever waits on a load in flight is let go.
    void replace(const QList<Cursor> &cursors, QList<PagedPage> pages);

    // The status rows of the pages: shownItems tells whether rows are shown, refreshing and refreshFailed how the
    // last refresh stands.
    [[nodiscard]] PagedListStatus status(bool shownItems, bool refreshing, bool refreshFailed) const;

private:
    QList<Cursor> m_cursors { Cursor() };
    std::map<Cursor, PagedPageSlot> m_slots;
    quint64 m_lastRun = 0;
    quint64 m_lastRevision = 0;
};
