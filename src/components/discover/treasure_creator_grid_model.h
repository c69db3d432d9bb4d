#pragma once

#include "api/creator/creator_summary.h"

#include <QAbstractListModel>
#include <QList>

// The new creators as rows of a grid: each row holds `columns` creators (the last may hold fewer), so a list view
// paints the grid one row at a time through its delegate, with no widget per tile.
class TreasureCreatorGridModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TreasureCreatorGridModel(QObject *parent = nullptr);

    void setCreators(const QList<CreatorSummary> &creators);
    [[nodiscard]] const QList<CreatorSummary> &creators() const { return m_creators; }
    // At least 1.
    void setColumns(int columns);
    [[nodiscard]] int columns() const { return m_columns; }
    // The creators of one row, in order.
    [[nodiscard]] QList<CreatorSummary> rowCreators(int row) const;
    // The row and column of a creator, or -1 for both when it is not shown.
    [[nodiscard]] std::pair<int, int> positionOf(qint64 creatorId) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<CreatorSummary> m_creators;
    int m_columns = 2;
};
