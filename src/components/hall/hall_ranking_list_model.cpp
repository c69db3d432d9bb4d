/*
 * Serves a ranked list of creators to item views and keeps their live summaries apart, in a hash
 * keyed by creator id, so that either can be replaced alone. The rank is not stored: it is the row
 * number plus one, so the order of the list given to setCreators() decides it. Both setters
 * announce the change to attached views.
 */
#include "components/hall/hall_ranking_list_model.h"

HallRankingListModel::HallRankingListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void HallRankingListModel::setCreators(const QList<CreatorSummary> &creators, HomeCreatorSort sort)
{
    bool sameRows = creators.size() == m_creators.size() && sort == m_sort;
    for (int i = 0; sameRows && i < creators.size(); ++i)
        sameRows = creators.at(i).id == m_creators.at(i).id;
    if (sameRows) {
        // A reset would make views drop their selection and current index, so an unchanged order
        // of ids just swaps the data and refreshes the rows.
        m_creators = creators;
        if (!m_creators.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_creators.size()) - 1));
        return;
    }
    beginResetModel();
    m_creators = creators;
    m_sort = sort;
    endResetModel();
}

void HallRankingListModel::setSummaries(const QHash<qint64, HallSummary> &summaries)
{
    m_summaries = summaries;
    if (!m_creators.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_creators.size()) - 1));
}

int HallRankingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_creators.size());
}

QVariant HallRankingListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_creators.size())
        return {};
    const CreatorSummary &creator = m_creators.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return creator.displayName;
    case Qt::AccessibleTextRole:
        // Screen readers hear the place before the name, not the painted rank column.
        return QStringLiteral("当前结果第%1名 %2").arg(index.row() + 1).arg(creator.displayName);
    case CreatorIdRole:
        return creator.id;
    case RankRole:
        return index.row() + 1;
    default:
        return {};
    }
}

const HallSummary *HallRankingListModel::summaryFor(qint64 creatorId) const
{
    // The result points into m_summaries and holds only until setSummaries() replaces the hash.
    const auto found = m_summaries.constFind(creatorId);
    return found == m_summaries.constEnd() ? nullptr : &*found;
}

bool HallRankingListModel::hasActivity() const
{
    for (const CreatorSummary &creator : m_creators) {
        if (const HallSummary *summary = summaryFor(creator.id); summary && summary->activity)
            return true;
    }
    return false;
}
