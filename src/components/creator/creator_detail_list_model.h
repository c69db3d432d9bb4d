#pragma once

#include "viewmodels/creator/creator_detail_rows.h"

#include <QAbstractListModel>

// The rows of one listed tab of a creator's page, painted by CreatorDetailDelegate.
class CreatorDetailListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { KindRole = Qt::UserRole + 1, PostIdRole };

    explicit CreatorDetailListModel(QObject *parent = nullptr);

    // Rows of the same kinds and ids change in place (a count or a flag); anything else resets the list.
    void setRows(QList<CreatorDetailRow> rows);
    [[nodiscard]] const CreatorDetailRow &rowAt(int row) const { return m_rows.at(row); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CreatorDetailRow> m_rows;
};
