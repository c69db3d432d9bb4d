/*
 * Keeps the members as a flat list and tells the view as little as possible when it is set again.
 * A new length resets the model; with the same length each row is compared in place and only
 * differing rows emit dataChanged, so the view can keep its selection and scroll position.
 */
#include "components/messages/chat_group_member_row_model.h"

#include <utility>

void ChatGroupMemberRowModel::setRows(QList<ChatGroupMemberRow> rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Same length: only the rows that changed are repainted.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Rows are matched by position, not by userId: if two members swap places, both rows count
        // as changed.
        if (rows.at(row) == m_rows.at(row))
            continue;
        // Stored before the signal goes out, because a view may read data() while handling it.
        m_rows[row] = rows.at(row);
        const QModelIndex changed = index(int(row));
        Q_EMIT dataChanged(changed, changed);
    }
}

int ChatGroupMemberRowModel::rowOf(qint64 userId) const
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).userId == userId)
            return int(row);
    }
    return -1;
}

int ChatGroupMemberRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatGroupMemberRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ChatGroupMemberRow &row = m_rows.at(index.row());
    switch (role) {
    case UserIdRole:
        return row.userId;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case SubtitleRole:
        return row.subtitle;
    case OwnerRole:
        return row.owner;
    case PendingRole:
        return row.pending;
    case KeyRole:
        return QStringLiteral("chat_group_member_%1").arg(row.userId);
    case AvatarKeyRole:
        return QStringLiteral("chat_group_detail_member_avatar_%1").arg(row.userId);
    // Screen readers get the whole phrase with the name inside it, not the bare name that
    // DisplayRole gives.
    case Qt::AccessibleTextRole:
        return QString(QStringLiteral("查看") + row.name + QStringLiteral("的个人主页"));
    default:
        return {};
    }
}
