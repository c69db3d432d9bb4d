/*
 * Keeps the pending join applications as one flat list and serves their fields to the view by
 * role. setRows swaps the whole list inside a model reset, while rowOf and data read that same
 * list, so a row number holds only until the next setRows with different content.
 */
#include "components/messages/chat_group_application_row_model.h"

#include <utility>

void ChatGroupApplicationRowModel::setRows(QList<ChatGroupApplicationRow> rows)
{
    // Equal lists return before the reset, since a reset drops a view's selection and current
    // index.
    if (rows == m_rows)
        return;
    // Rows differ in height with their texts: measured afresh.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ChatGroupApplicationRowModel::rowOf(qint64 id) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == id)
            return int(row);
    }
    return -1;
}

int ChatGroupApplicationRowModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a row is being asked for children, and a flat list has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatGroupApplicationRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ChatGroupApplicationRow &row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case MemberInviteRole:
        return row.memberInvite;
    case MessageRole:
        return row.message;
    case KeyRole:
        // The id ends the key, so id 7 gives "chat_group_application_7" whatever row it sits in.
        return QStringLiteral("chat_group_application_%1").arg(row.id);
    case ApproveKeyRole:
        return QStringLiteral("chat_group_application_approve_%1").arg(row.id);
    case RejectKeyRole:
        return QStringLiteral("chat_group_application_reject_%1").arg(row.id);
    default:
        return {};
    }
}
