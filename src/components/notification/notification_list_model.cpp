/*
 * Feeds a list view with notices and with the set of notice ids that are being opened. A call to
 * setItems replaces both at once; data and flags then answer from them through itemAt, so a row
 * outside the list gives an empty value and no flags. A notice whose id is in the set is reported
 * as disabled.
 */
#include "components/notification/notification_list_model.h"

#include "components/notification/notification_presentation.h"
#include "components/notification/system_message_time.h"

#include <QDateTime>

NotificationListModel::NotificationListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NotificationListModel::setItems(QList<NotificationItem> items, QSet<qint64> openingIds)
{
    // Equal ids in equal order count as the same rows, even if their contents changed. Then
    // dataChanged is enough, and views keep their selection and current row, which a reset would
    // drop.
    bool sameRows = items.size() == m_items.size();
    for (qsizetype i = 0; sameRows && i < items.size(); ++i)
        sameRows = items.at(i).id == m_items.at(i).id;
    if (!sameRows) {
        beginResetModel();
        m_items = std::move(items);
        m_openingIds = std::move(openingIds);
        endResetModel();
        return;
    }
    m_items = std::move(items);
    m_openingIds = std::move(openingIds);
    // Both members are already replaced here, since views may read them back during the signal. An
    // empty list has no last row to name, so nothing is emitted.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

const NotificationItem *NotificationListModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr;
}

int NotificationListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant NotificationListModel::data(const QModelIndex &index, int role) const
{
    const NotificationItem *item = itemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(*item);
    case EnabledRole:
        return !m_openingIds.contains(item->id);
    case TimeTextRole:
        return formatSystemMessageTime(item->shownTime(), QDateTime::currentDateTime());
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case AccessibleTextRole: {
        const QString time = formatSystemMessageTime(item->shownTime(), QDateTime::currentDateTime());
        QString label = NotificationPresentation::visualFor(*item).label + QStringLiteral("，") + item->title
            + QStringLiteral("，") + item->summary + (item->isRead ? QStringLiteral("，已读") : QStringLiteral("，未读"));
        // An empty time text adds no trailing comma.
        if (!time.isEmpty())
            label += QStringLiteral("，") + time;
        return label;
    }
    default:
        return {};
    }
}

Qt::ItemFlags NotificationListModel::flags(const QModelIndex &index) const
{
    const NotificationItem *item = itemAt(index.row());
    if (!item || m_openingIds.contains(item->id))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}
