#pragma once

#include "stores/paging/paged_page.h"

#include <QHash>
#include <QList>

#include <functional>

class PagedStore;

// The rows a paged store shows, one per key, and the rows it keeps to show while its first page loads again or
// after that failed (the merged rows of the last change in which the first page had a value); every change of the
// shown rows is emitted as the store's own item signals, the ones a QAbstractItemModel needs. Also the merge and
// placement rules over pages of items.
class PagedRows final {
public:
    // Emits the changes as store's signals.
    explicit PagedRows(PagedStore &store);

    [[nodiscard]] const QList<PagedItem> &shown() const { return m_shown; }
    // The row of the item with this key, or -1.
    [[nodiscard]] qsizetype indexOfKey(const QString &key) const { return m_rowOfKey.value(key, -1); }
    [[nodiscard]] const QList<PagedItem> &kept() const { return m_kept; }
    [[nodiscard]] QList<PagedItem> &kept() { return m_kept; }
    void setKept(QList<PagedItem> rows) { m_kept = std::move(rows); }

    // Shows next in place of the shown rows: rows appended or removed at the end and rows changed in place are
    // signalled as such, anything else as a reset.
    void show(QList<PagedItem> next);
    // Appends the items of a page that came after the shown ones, those whose key is new (a repeated key as
    // repeats says), to the shown and the kept rows. False, with nothing changed, when the page withdraws a shown
    // row: the pages are to be merged again.
    bool appendPage(const PagedPage &page, PagedRepeats repeats);
    // Empties the shown and the kept rows.
    void clear();
    // Applies edit to every shown row: rows it updates are signalled, rows it removes taken out; true when a row
    // changed.
    bool edit(const std::function<PagedItemChange(PagedItem &)> &edit);
    // Takes the row of key out of the shown and the kept rows.
    void removeKey(const QString &key);
    // Puts item at its place by before in the shown and the kept rows, in place of a row of its key.
    void insertSorted(PagedItem item, const PagedOrdering &before);

    // The items of pages in order, one per key, a repeated key as repeats says; never a withdrawal.
    [[nodiscard]] static QList<PagedItem> merge(const QList<const PagedPage *> &pages, PagedRepeats repeats);
    // Takes every row of the key out of items; true when one was there.
    static bool dropKey(QList<PagedItem> &items, const QString &key);
    // The row before which item goes, or the end.
    [[nodiscard]] static qsizetype sortedPlace(const QList<PagedItem> &items, const PagedItem &item, const PagedOrdering &before);
    // Puts item into the first of pages that holds a row it goes before, else at the end of the last one.
    static void placeInPages(const QList<PagedPage *> &pages, const PagedItem &item, const PagedOrdering &before);

private:
    void rebuildKeyIndex();
    // Takes the shown rows out, one signal per run of rows (removed is in ascending order).
    void removeRows(const QList<qsizetype> &removed);

    PagedStore &m_store;
    QList<PagedItem> m_shown;
    QList<PagedItem> m_kept;
    QHash<QString, qsizetype> m_rowOfKey;
};
