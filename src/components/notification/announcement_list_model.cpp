/*
 * Serves a flat list of announcements to a view, replacing it as a whole; data() looks rows up
 * through itemAt(), which does the range check.
 */
#include "components/notification/announcement_list_model.h"

AnnouncementListModel::AnnouncementListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AnnouncementListModel::setItems(QList<AnnouncementSummary> items)
{
    // The reset makes views drop their old indexes before the list changes under them.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

const AnnouncementSummary *AnnouncementListModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr;
}

int AnnouncementListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant AnnouncementListModel::data(const QModelIndex &index, int role) const
{
    const AnnouncementSummary *item = itemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(*item);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // For screen readers and plain display, for example "标题，摘要，未读"; an empty summary and a
        // read state add nothing.
        return QString(item->title + (item->summary.isEmpty() ? QString() : QStringLiteral("，") + item->summary)
            + (item->isRead ? QString() : QStringLiteral("，未读")));
    default:
        return {};
    }
}
