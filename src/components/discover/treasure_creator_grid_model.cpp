/*
 * Presents a flat list of creators as grid rows, so row r covers the list from r * columns
 * onwards. Five creators in two columns make three rows, the last with one creator. Changes go out
 * either as dataChanged or as a full reset, depending on whether creators keep their cells.
 */
#include "components/discover/treasure_creator_grid_model.h"

#include <algorithm>

TreasureCreatorGridModel::TreasureCreatorGridModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TreasureCreatorGridModel::setCreators(const QList<CreatorSummary> &creators)
{
    // Same creators in the same order: only what they show changed (a follow), so the rows stay in place.
    bool sameOrder = creators.size() == m_creators.size();
    for (qsizetype i = 0; sameOrder && i < creators.size(); ++i)
        sameOrder = creators[i].id == m_creators[i].id;
    if (sameOrder) {
        // Stored before the signal, because views read the new values while handling it.
        m_creators = creators;
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    m_creators = creators;
    endResetModel();
}

void TreasureCreatorGridModel::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    // Another column count moves creators to other rows, so no row keeps its meaning.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

QList<CreatorSummary> TreasureCreatorGridModel::rowCreators(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_creators.mid(qsizetype(row) * m_columns, m_columns);
}

std::pair<int, int> TreasureCreatorGridModel::positionOf(qint64 creatorId) const
{
    // With duplicate ids the first one wins.
    for (qsizetype i = 0; i < m_creators.size(); ++i) {
        if (m_creators[i].id == creatorId)
            return { int(i / m_columns), int(i % m_columns) };
    }
    return { -1, -1 };
}

int TreasureCreatorGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Rounds up: (5 + 2 - 1) / 2 = 3, and an empty list gives 0.
    return int((m_creators.size() + m_columns - 1) / m_columns);
}

QVariant TreasureCreatorGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    QStringList names;
    for (const CreatorSummary &creator : rowCreators(index.row()))
        names.append(creator.displayName);
    return names.join(QStringLiteral(" / "));
}
