#pragma once

#include "components/home/hall_creator_card.h"

#include <QAbstractListModel>
#include <QList>

// One featured creator as the home tab shows it.
struct HomeFeaturedCreatorRow final {
    qint64 creatorId = 0;
    HallCreatorCardContent card;

    friend bool operator==(const HomeFeaturedCreatorRow &, const HomeFeaturedCreatorRow &) = default;
};

// The featured creators of the home tab, one row per creator, for HallCreatorCardDelegate. A new list that
// differs only in some rows' contents changes those rows in place.
class HomeFeaturedCreatorModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<HomeFeaturedCreatorRow> &rows);
    [[nodiscard]] const QList<HomeFeaturedCreatorRow> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<HomeFeaturedCreatorRow> m_rows;
};
