/*
 * Serves a stored list of creator rows to item views. setRows() replaces that list and picks the
 * notification: a model reset when the creators or their order changed, dataChanged() row by row
 * otherwise. rowCount() and data() only read the list.
 */
#include "components/home/home_featured_creator_model.h"

#include "components/home/hall_creator_card_delegate.h"

void HomeFeaturedCreatorModel::setRows(const QList<HomeFeaturedCreatorRow> &rows)
{
    if (rows == m_rows)
        return;
    // Ids are compared position by position, so the same creators in another order, such as 1, 2
    // becoming 2, 1, take the reset path.
    bool sameIds = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows.at(i).creatorId == m_rows.at(i).creatorId;
    if (!sameIds) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        // The row is stored before the signal, because a view may call data() while it handles
        // dataChanged().
        m_rows[i] = rows.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

int HomeFeaturedCreatorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HomeFeaturedCreatorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HomeFeaturedCreatorRow &row = m_rows.at(index.row());
    switch (role) {
    case HallCreatorCardDelegate::ContentRole:
        return QVariant::fromValue(row.card);
    case HallCreatorCardDelegate::CreatorIdRole:
        return row.creatorId;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.card.name;
    default:
        return {};
    }
}
