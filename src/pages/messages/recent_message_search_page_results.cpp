/*
 * Holds the result rows for the list view as a flat model, replaced as a whole by setRows() and
 * handed to the delegate through RowRole.
 */
#include "pages/messages/recent_message_search_page_results.h"

RecentMessageSearchPageResults::RecentMessageSearchPageResults(QObject *parent)
    : QAbstractListModel(parent)
{
}

void RecentMessageSearchPageResults::setRows(QList<RecentMessageSearchRow> rows)
{
    // Equal rows skip the reset, which would cost the view its selection and current item.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RecentMessageSearchPageResults::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecentMessageSearchPageResults::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RecentMessageSearchRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString(row.name + QLatin1Char(' ') + row.time + QLatin1Char(' ') + row.preview);
    case RowRole:
        return QVariant::fromValue(row);
    default:
        return {};
    }
}
