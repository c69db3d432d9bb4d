/*
 * Feeds a Qt view one flat list of share recipients. setRows swaps the whole list inside a model
 * reset, and rowCount and data answer the view from that list until the next swap.
 */
#include "components/share/share_recipient_list_model.h"

ShareRecipientListModel::ShareRecipientListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ShareRecipientListModel::setRows(QList<ShareRecipientRow> rows)
{
    // An equal list leaves before the reset, which would cost attached views their selection and
    // current item.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ShareRecipientListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShareRecipientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ShareRecipientRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case Qt::AccessibleTextRole:
        return row.recipient.isValid() ? row.name : QString(row.name + QStringLiteral("，群资料暂不可用"));
    case Qt::ToolTipRole:
        // An invalid recipient that is not a group gets no tooltip, though its accessible text
        // still carries the suffix.
        if (!row.recipient.isValid() && row.recipient.key.kind == ImConversationKind::Group)
            return QStringLiteral("重新读取群资料");
        return {};
    case AvatarUrlRole:
        return row.recipient.avatarUrl;
    case IsGroupRole:
        return row.recipient.key.kind == ImConversationKind::Group;
    case IsValidRole:
        return row.recipient.isValid();
    default:
        return {};
    }
}
