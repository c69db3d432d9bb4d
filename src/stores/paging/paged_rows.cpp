/*
 * Turns new lists, appended pages and single edits into the smallest signals it can, so views keep
 * their place. Three members move together: the shown rows, the index from key to row, and the
 * kept rows that stand in for a failing or refreshing list. Whatever shifts a shown row has to
 * bring the index up to date as well. merge(), sortedPlace() and placeInPages() hold no state and
 * work on the store's pages as well as on rows.
 */
#include "stores/paging/paged_rows.h"

#include "stores/paging/paged_store.h"

#include <utility>

PagedRows::PagedRows(PagedStore &store)
    : m_store(store)
{
}

void PagedRows::show(QList<PagedItem> next)
{
    const QList<PagedItem> &old = m_shown;
    const qsizetype limit = std::min(old.size(), next.size());
    qsizetype common = 0;
    // Only keys count here; changed content is found by revision below.
    while (common < limit && old.at(common).key == next.at(common).key)
        ++common;
    // The shared start must cover one of the lists whole. From a b c to a b c d it covers the old
    // one and a row is inserted at 3; from a b c to a c it is just a, so the view is reset.
    if (common != old.size() && common != next.size()) {
        Q_EMIT m_store.itemsAboutToBeReset();
        m_shown = std::move(next);
        // Before the closing signal, so that a handler asking for a key gets its new row.
        rebuildKeyIndex();
        Q_EMIT m_store.itemsReset();
        return;
    }
    QList<std::pair<qsizetype, qsizetype>> updated;
    for (qsizetype i = 0; i < common; ++i) {
        if (old.at(i).revision == next.at(i).revision)
            continue;
        // Neighbouring rows join into one range: changed rows 2, 3 and 5 give (2, 3) and (5, 5).
        if (!updated.isEmpty() && updated.back().second == i - 1)
            updated.back().second = i;
        else
            updated.append({ i, i });
    }
    // old refers to m_shown itself, so both sizes must be read before the move below.
    const qsizetype oldSize = old.size();
    const qsizetype newSize = next.size();
    if (newSize > oldSize)
        Q_EMIT m_store.itemsAboutToBeInserted(oldSize, newSize - oldSize);
    else if (newSize < oldSize)
        Q_EMIT m_store.itemsAboutToBeRemoved(newSize, oldSize - newSize);
    m_shown = std::move(next);
    // Equal sizes mean equal keys here, so the index still fits.
    if (newSize != oldSize)
        rebuildKeyIndex();
    if (newSize > oldSize)
        Q_EMIT m_store.itemsInserted(oldSize, newSize - oldSize);
    else if (newSize < oldSize)
        Q_EMIT m_store.itemsRemoved(newSize, oldSize - newSize);
    // Updates come last, when the rows they name hold the new items.
    for (const auto &[first, last] : std::as_const(updated))
        Q_EMIT m_store.itemsUpdated(first, last);
}

bool PagedRows::appendPage(const PagedPage &page, PagedRepeats repeats)
{
    // This pass runs before anything is touched, so that returning false leaves the rows as they
    // were for the full merge.
    if (repeats == PagedRepeats::LatestDecides) {
        for (const PagedItem &item : page.items) {
            if (item.isWithdrawal() && m_rowOfKey.contains(item.key))
                return false;
        }
    }
    const qsizetype from = m_shown.size();
    QList<PagedItem> fresh;
    QList<qsizetype> replaced;
    // Merging the page by itself first settles keys it repeats within itself.
    for (PagedItem &item : merge({ &page }, repeats)) {
        if (const auto row = m_rowOfKey.constFind(item.key); row != m_rowOfKey.constEnd()) {
            if (repeats != PagedRepeats::FirstCopy) {
                m_shown[*row] = item;
                // The same row number is used for both lists, so the kept rows must match the
                // shown ones row for row when a page is appended.
                m_kept[*row] = item;
                replaced.append(*row);
            }
            continue;
        }
        fresh.append(std::move(item));
    }
    for (const qsizetype row : std::as_const(replaced))
        Q_EMIT m_store.itemsUpdated(row, row);
    if (fresh.isEmpty())
        return true;
    // With 20 rows shown and a page of 20 of which 3 are repeats, this announces 17 rows at 20.
    // Replacing rows did not change the size, so from is still the end.
    Q_EMIT m_store.itemsAboutToBeInserted(from, fresh.size());
    for (const PagedItem &item : std::as_const(fresh)) {
        m_rowOfKey.insert(item.key, m_shown.size());
        m_shown.append(item);
        m_kept.append(item);
    }
    Q_EMIT m_store.itemsInserted(from, fresh.size());
    return true;
}

void PagedRows::clear()
{
    // The reset is signalled even when there were no rows.
    Q_EMIT m_store.itemsAboutToBeReset();
    m_kept.clear();
    m_shown.clear();
    m_rowOfKey.clear();
    Q_EMIT m_store.itemsReset();
}

bool PagedRows::edit(const std::function<PagedItemChange(PagedItem &)> &edit)
{
    // Row numbers are only collected during the loop, and updates are signalled before removals,
    // because both lists use the numbering from before any row went. With rows 1 and 2 updated and
    // row 3 removed, the view hears an update of (1, 2), then a removal at 3. The kept rows are
    // left to the caller.
    QList<std::pair<qsizetype, qsizetype>> updated;
    QList<qsizetype> removed;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const PagedItemChange result = edit(m_shown[i]);
        if (result == PagedItemChange::Removed) {
            removed.append(i);
        } else if (result == PagedItemChange::Updated) {
            if (!updated.isEmpty() && updated.back().second == i - 1)
                updated.back().second = i;
            else
                updated.append({ i, i });
        }
    }
    for (const auto &[first, last] : std::as_const(updated))
        Q_EMIT m_store.itemsUpdated(first, last);
    removeRows(removed);
    return !updated.isEmpty() || !removed.isEmpty();
}

void PagedRows::removeRows(const QList<qsizetype> &removed)
{
    if (removed.isEmpty())
        return;
    // From the bottom up, so the rows still to go keep their indexes; one signal per run of rows.
    qsizetype i = removed.size() - 1;
    while (i >= 0) {
        qsizetype j = i;
        // For rows 1, 2 and 5, the first round takes out 5 alone and the second takes out two rows
        // from 1.
        while (j > 0 && removed.at(j - 1) == removed.at(j) - 1)
            --j;
        Q_EMIT m_store.itemsAboutToBeRemoved(removed.at(j), i - j + 1);
        m_shown.remove(removed.at(j), i - j + 1);
        Q_EMIT m_store.itemsRemoved(removed.at(j), i - j + 1);
        i = j - 1;
    }
    rebuildKeyIndex();
}

void PagedRows::removeKey(const QString &key)
{
    // The kept rows may hold a key that is not shown, so this does not depend on the lookup below.
    dropKey(m_kept, key);
    const qsizetype row = indexOfKey(key);
    if (row >= 0)
        removeRows({ row });
}

void PagedRows::insertSorted(PagedItem item, const PagedOrdering &before)
{
    dropKey(m_kept, item.key);
    m_kept.insert(sortedPlace(m_kept, item, before), item);
    const qsizetype old = indexOfKey(item.key);
    // The place is sought among the other rows, which makes it the index after the old row is
    // gone. Moving b behind c in a b c finds place 2 in a c: b is removed at 1 and inserted at 2.
    QList<PagedItem> others = m_shown;
    if (old >= 0)
        others.removeAt(old);
    const qsizetype at = sortedPlace(others, item, before);
    if (old >= 0 && old == at) {
        // The same place: the row changes in place.
        m_shown[old] = std::move(item);
        Q_EMIT m_store.itemsUpdated(old, old);
        return;
    }
    if (old >= 0) {
        Q_EMIT m_store.itemsAboutToBeRemoved(old, 1);
        m_shown.removeAt(old);
        rebuildKeyIndex();
        Q_EMIT m_store.itemsRemoved(old, 1);
    }
    Q_EMIT m_store.itemsAboutToBeInserted(at, 1);
    m_shown.insert(at, std::move(item));
    rebuildKeyIndex();
    Q_EMIT m_store.itemsInserted(at, 1);
}

QList<PagedItem> PagedRows::merge(const QList<const PagedPage *> &pages, PagedRepeats repeats)
{
    QList<PagedItem> merged;
    QHash<QString, qsizetype> mergedAt;
    bool withdrawn = false;
    for (const PagedPage *page : pages) {
        for (const PagedItem &item : page->items) {
            const auto at = mergedAt.constFind(item.key);
            if (item.isWithdrawal()) {
                // Under the other two rules a withdrawal is skipped and takes nothing out.
                if (repeats == PagedRepeats::LatestDecides && at != mergedAt.constEnd()) {
                    // Left as a gap and taken out at the end, so the places noted stay right.
                    merged[*at] = item;
                    // Forgetting the key sends a later copy to the end: a, b, a withdrawn, a again
                    // ends as b, a.
                    mergedAt.erase(at);
                    withdrawn = true;
                }
                continue;
            }
            if (at != mergedAt.constEnd()) {
                if (repeats != PagedRepeats::FirstCopy)
                    merged[*at] = item;
                continue;
            }
            mergedAt.insert(item.key, merged.size());
            merged.append(item);
        }
    }
    if (withdrawn)
        merged.removeIf([](const PagedItem &item) { return item.isWithdrawal(); });
    return merged;
}

bool PagedRows::dropKey(QList<PagedItem> &items, const QString &key)
{
    return items.removeIf([&key](const PagedItem &row) { return row.key == key; }) > 0;
}

qsizetype PagedRows::sortedPlace(const QList<PagedItem> &items, const PagedItem &item, const PagedOrdering &before)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An item goes behind its equals: with 9 7 7 3 in falling order, a 7 lands at index 3. The
        // items must already be in this order.
        if (before(item.value, items.at(i).value))
            return i;
    }
    return items.size();
}

void PagedRows::placeInPages(const QList<PagedPage *> &pages, const PagedItem &item, const PagedOrdering &before)
{
    // The fallback at the end needs a last page.
    if (pages.isEmpty())
        return;
    for (PagedPage *page : pages) {
        const qsizetype at = sortedPlace(page->items, item, before);
        // An empty page, or one whose items all stay ahead, is passed over. For pages 9 7 and 5 3
        // in falling order, a 6 goes to the front of the second and a 1 to its end.
        if (at < page->items.size()) {
            page->items.insert(at, item);
            return;
        }
    }
    pages.back()->items.append(item);
}

void PagedRows::rebuildKeyIndex()
{
    // Each row's number may have shifted, so the whole index is made anew, at a cost that grows
    // with the number of rows.
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_shown.size());
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        m_rowOfKey.insert(m_shown.at(i).key, i);
}
