#pragma once

#include "viewmodels/messages/create_chat_group_rows.h"

#include <QAbstractListModel>
#include <QList>

// The friend rows of a picker: letter headings and friends with their check boxes.
class GroupInviteeListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<ChatGroupFriendRow> &rows);
    [[nodiscard]] const QList<ChatGroupFriendRow> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ChatGroupFriendRow> m_rows;
};
