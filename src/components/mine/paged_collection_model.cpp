/*
 * Keeps the filtered rows of a collection and turns each new list into the smallest change it can
 * recognise. setItems() filters first, then compares keys with the rows shown and picks repaint,
 * append, removal of one run, or reset. Views read the rows through data(), while itemAt() gives
 * direct access. A changed filter has no effect until the next setItems().
 */
#include "components/mine/paged_collection_model.h"

namespace {

// Both ranges must lie inside their lists, as at() does not accept other positions; a count of 0
// gives true.
bool pagedCollectionSameKeys(const QList<PagedItem> &a, qsizetype aFrom, const QList<PagedItem> &b, qsizetype bFrom,
    qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (a.at(aFrom + i).key != b.at(bFrom + i).key)
            return false;
    }
    return true;
}

} // namespace

PagedCollectionModel::PagedCollectionModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PagedCollectionModel::setItems(const QList<PagedItem> &items)
{
    QList<PagedItem> next;
    next.reserve(items.size());
    for (const PagedItem &item : items) {
        if (!m_filter || m_filter(item))
            next.append(item);
    }
    const qsizetype before = m_shown.size();
    const qsizetype after = next.size();
    // Equal keys can still carry new content, so the rows are repainted. Two empty lists end here
    // without a signal.
    if (after == before && pagedCollectionSameKeys(m_shown, 0, next, 0, before)) {
        m_shown = std::move(next);
        if (after > 0)
            Q_EMIT dataChanged(index(0), index(int(after - 1)));
        return;
    }
    if (after > before && pagedCollectionSameKeys(m_shown, 0, next, 0, before)) {
        // The rows kept take their latest content; the last one stops being the last.
        for (qsizetype i = 0; i < before; ++i)
            m_shown[i] = next.at(i);
        beginInsertRows({}, int(before), int(after - 1));
        m_shown = std::move(next);
        endInsertRows();
        if (before > 0)
            Q_EMIT dataChanged(index(0), index(int(before - 1)));
        return;
    }
    if (after < before) {
        // One run of rows gone: the common start, then the rest matches the old tail.
        qsizetype start = 0;
        while (start < after && m_shown.at(start).key == next.at(start).key)
            ++start;
        const qsizetype removed = before - after;
        // Old keys A B C D E and new keys A D E give start 1 and removed 2; old rows from 3 match
        // new rows from 1, so rows 1 to 2 go.
        if (pagedCollectionSameKeys(m_shown, start + removed, next, start, after - start)) {
            beginRemoveRows({}, int(start), int(start + removed - 1));
            m_shown = std::move(next);
            endRemoveRows();
            // Removal can also change which row is first or last, so the rows left are announced
            // as changed.
            if (after > 0)
                Q_EMIT dataChanged(index(0), index(int(after - 1)));
            return;
        }
    }
    beginResetModel();
    m_shown = std::move(next);
    endResetModel();
}

int PagedCollectionModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has 0 rows.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant PagedCollectionModel::data(const QModelIndex &index, int role) const
{
    const PagedItem *item = itemAt(index.row());
    if (!item || index.parent().isValid())
        return {};
    switch (role) {
    case KeyRole:
        return item->key;
    case ItemRole:
        return item->value;
    case FirstRowRole:
        return index.row() == 0;
    case LastRowRole:
        return index.row() == m_shown.size() - 1;
    default:
        return {};
    }
}

// The pointer leads into m_shown and must not be kept past the next setItems().
const PagedItem *PagedCollectionModel::itemAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}
