/*
 * Keeps the picker's rows and gives views their text, replacing the whole list in one reset.
 */
#include "components/messages/group_invitee_list_model.h"

void GroupInviteeListModel::setRows(const QList<ChatGroupFriendRow> &rows)
{
    // Equal rows cause no reset, so the view keeps its current state.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int GroupInviteeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GroupInviteeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ChatGroupFriendRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return row.kind == ChatGroupFriendRow::Kind::header ? row.letter : row.name;
    // The tick is only painted, so a screen reader gets it as words after the name.
    if (role == Qt::AccessibleTextRole)
        return row.kind == ChatGroupFriendRow::Kind::header ? row.letter
                                                            : row.name + (row.checked ? QStringLiteral("，已选") : QString());
    return {};
}
