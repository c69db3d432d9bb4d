#include "stores/paging/paged_rows.h"

#include <utility>

PagedRows::PagedRows(QObject *parent)
    : QObject(parent)
{
}

void PagedRows::show(QList<PagedItem> next)
{
    const QList<PagedItem> &old = m_shown;
    const qsizetype limit = std::min(old.size(), next.size());
    qsizetype common = 0;
    while (common < limit && old.at(common).key == next.at(common).key)
        ++common;
    if (common != old.size() && common != next.size()) {
        Q_EMIT itemsAboutToBeReset();
        m_shown = std::move(next);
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
    m_shown = std::move(next);
    if (newSize != oldSize)
        rebuildKeyIndex();
    if (newSize > oldSize)
        Q_EMIT itemsInserted(oldSize, newSize - oldSize);
    else if (newSize < oldSize)
        Q_EMIT itemsRemoved(newSize, oldSize - newSize);
    for (const auto &[first, last] : std::as_const(updated))
        Q_EMIT itemsUpdated(first, last);
}

void PagedRows::appendPage(const PagedPage &page, bool latestContent)
{
    const qsizetype from = m_shown.size();
    QList<PagedItem> fresh;
    QHash<QString, qsizetype> freshAt;
    QList<qsizetype> replaced;
    for (const PagedItem &item : page.items) {
        if (const auto row = m_rowOfKey.constFind(item.key); row != m_rowOfKey.constEnd()) {
            if (latestContent) {
                m_shown[*row] = item;
                m_kept[*row] = item;
                replaced.append(*row);
            }
            continue;
        }
        if (const auto at = freshAt.constFind(item.key); at != freshAt.constEnd()) {
            if (latestContent)
                fresh[*at] = item;
            continue;
        }
        freshAt.insert(item.key, fresh.size());
        fresh.append(item);
    }
    for (const qsizetype row : std::as_const(replaced))
        Q_EMIT itemsUpdated(row, row);
    if (fresh.isEmpty())
        return;
    Q_EMIT itemsAboutToBeInserted(from, fresh.size());
    for (const PagedItem &item : std::as_const(fresh)) {
        m_rowOfKey.insert(item.key, m_shown.size());
        m_shown.append(item);
        m_kept.append(item);
    }
    Q_EMIT itemsInserted(from, fresh.size());
}

void PagedRows::clear()
{
    Q_EMIT itemsAboutToBeReset();
    m_kept.clear();
    m_shown.clear();
    m_rowOfKey.clear();
    Q_EMIT itemsReset();
}

bool PagedRows::edit(const std::function<PagedItemChange(PagedItem &)> &edit)
{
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
        Q_EMIT itemsUpdated(first, last);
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
        while (j > 0 && removed.at(j - 1) == removed.at(j) - 1)
            --j;
        Q_EMIT itemsAboutToBeRemoved(removed.at(j), i - j + 1);
        m_shown.remove(removed.at(j), i - j + 1);
        Q_EMIT itemsRemoved(removed.at(j), i - j + 1);
        i = j - 1;
    }
    rebuildKeyIndex();
}

void PagedRows::removeKey(const QString &key)
{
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
    QList<PagedItem> others = m_shown;
    if (old >= 0)
        others.removeAt(old);
    const qsizetype at = sortedPlace(others, item, before);
    if (old >= 0 && old == at) {
        // The same place: the row changes in place.
        m_shown[old] = std::move(item);
        Q_EMIT itemsUpdated(old, old);
        return;
    }
    if (old >= 0) {
        Q_EMIT itemsAboutToBeRemoved(old, 1);
        m_shown.removeAt(old);
        rebuildKeyIndex();
        Q_EMIT itemsRemoved(old, 1);
    }
    Q_EMIT itemsAboutToBeInserted(at, 1);
    m_shown.insert(at, std::move(item));
    rebuildKeyIndex();
    Q_EMIT itemsInserted(at, 1);
}

QList<PagedItem> PagedRows::merge(const QList<const PagedPage *> &pages, bool latestContent)
{
    QList<PagedItem> merged;
    QHash<QString, qsizetype> mergedAt;
    for (const PagedPage *page : pages) {
        for (const PagedItem &item : page->items) {
            if (const auto at = mergedAt.constFind(item.key); at != mergedAt.constEnd()) {
                if (latestContent)
                    merged[*at] = item;
                continue;
            }
            mergedAt.insert(item.key, merged.size());
            merged.append(item);
        }
    }
    return merged;
}

bool PagedRows::dropKey(QList<PagedItem> &items, const QString &key)
{
    return items.removeIf([&key](const PagedItem &row) { return row.key == key; }) > 0;
}

qsizetype PagedRows::sortedPlace(const QList<PagedItem> &items, const PagedItem &item, const PagedOrdering &before)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (before(item.value, items.at(i).value))
            return i;
    }
    return items.size();
}

void PagedRows::placeInPages(const QList<PagedPage *> &pages, const PagedItem &item, const PagedOrdering &before)
{
    if (pages.isEmpty())
        return;
    for (PagedPage *page : pages) {
        const qsizetype at = sortedPlace(page->items, item, before);
        if (at < page->items.size()) {
            page->items.insert(at, item);
            return;
        }
    }
    pages.back()->items.append(item);
}

void PagedRows::rebuildKeyIndex()
{
    m_rowOfKey.clear();
    m_rowOfKey.reserve(m_shown.size());
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        m_rowOfKey.insert(m_shown.at(i).key, i);
}
