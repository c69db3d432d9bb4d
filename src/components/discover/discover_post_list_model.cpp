#include "components/discover/discover_post_list_model.h"

#include "stores/paging/paged_list_model.h"

namespace {

bool discoverSamePostIds(const QList<FeedPost> &a, const QList<FeedPost> &b, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

DiscoverPostListModel::DiscoverPostListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void DiscoverPostListModel::setPosts(const QList<FeedPost> &posts)
{
    const qsizetype shown = m_posts.size();
    if (posts.size() >= shown && discoverSamePostIds(posts, m_posts, shown)) {
        if (posts.size() > shown) {
            beginInsertRows({}, int(shown), int(posts.size() - 1));
            m_posts = posts;
            endInsertRows();
            if (shown > 0)
                Q_EMIT dataChanged(index(0), index(int(shown - 1)));
            return;
        }
        m_posts = posts;
        if (shown > 0)
            Q_EMIT dataChanged(index(0), index(int(shown - 1)));
        return;
    }
    beginResetModel();
    m_posts = posts;
    endResetModel();
}

const FeedPost *DiscoverPostListModel::postAt(int row) const
{
    return row >= 0 && row < m_posts.size() ? &m_posts[row] : nullptr;
}

int DiscoverPostListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_posts.size());
}

QVariant DiscoverPostListModel::data(const QModelIndex &index, int role) const
{
    const FeedPost *post = postAt(index.row());
    if (!index.isValid() || !post)
        return {};
    switch (role) {
    case PagedListModel::KindRole:
        return QVariant::fromValue(PagedListModel::RowKind::Item);
    case PagedListModel::KeyRole:
        return QString::number(post->id);
    case PagedListModel::ItemRole:
        return QVariant::fromValue(*post);
    case PagedListModel::EnabledRole:
        return true;
    case Qt::DisplayRole:
        return post->title;
    default:
        return m_itemData ? m_itemData(*post, role) : QVariant();
    }
}
