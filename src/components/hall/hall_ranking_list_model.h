#pragma once

#include "api/creator/creator_summary.h"
#include "api/creator/hall_summary_repository.h"
#include "viewmodels/hall/home_creator_sort.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

// The ranked creators of one hall list with their live summaries, for HallRankingDelegate.
class HallRankingListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        CreatorIdRole = Qt::UserRole + 1,
        RankRole,
    };

    explicit HallRankingListModel(QObject *parent = nullptr);

    // Rows are replaced in place when the ids stay the same (a follow), reset otherwise.
    void setCreators(const QList<CreatorSummary> &creators, HomeCreatorSort sort);
    void setSummaries(const QHash<qint64, HallSummary> &summaries);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    [[nodiscard]] const CreatorSummary &creatorAt(int row) const { return m_creators.at(row); }
    [[nodiscard]] const HallSummary *summaryFor(qint64 creatorId) const;
    [[nodiscard]] HomeCreatorSort sort() const { return m_sort; }
    // Whether some listed creator's summary carries an activity.
    [[nodiscard]] bool hasActivity() const;

private:
    QList<CreatorSummary> m_creators;
    QHash<qint64, HallSummary> m_summaries;
    HomeCreatorSort m_sort = HomeCreatorSort::comprehensive;
};
