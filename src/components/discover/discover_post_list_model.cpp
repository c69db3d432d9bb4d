/*
 * Holds the posts of a tab and turns each new list into row insertions, change signals or a reset.
 * Rows are matched by post id at the same position, never by searching for a moved post. Both
 * setters hand the list to takePosts, which replaces it and reports whether the old rows survived;
 * only then do they signal changed rows.
 */
#include "components/discover/discover_post_list_model.h"

#include "stores/paging/paged_list_model.h"

#include <algorithm>
#include <utility>

namespace {

// count must not exceed either list's size. A count of 0 gives true, so filling an empty model is
// an append and not a reset.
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

bool DiscoverPostListModel::takePosts(const QList<FeedPost> &posts)
{
    const qsizetype shown = m_posts.size();
    // The size is tested first, so the id check cannot read past the end of posts. With ids 1, 2,
    // 3 shown, the list 1, 2, 3, 4 appends, while 1, 2 or 2, 1, 3 resets.
    if (posts.size() < shown || !discoverSamePostIds(posts, m_posts, shown)) {
        beginResetModel();
        m_posts = posts;
        endResetModel();
        return false;
    }
    if (posts.size() > shown) {
        // The last row is inclusive: growing from 20 to 30 posts inserts rows 20 to 29.
        beginInsertRows({}, int(shown), int(posts.size() - 1));
        m_posts = posts;
        endInsertRows();
    } else {
        // The new contents are stored without a signal here; announcing them is left to the
        // caller.
        m_posts = posts;
    }
    return true;
}

void DiscoverPostListModel::setPosts(const QList<FeedPost> &posts)
{
    const qsizetype shown = m_posts.size();
    // Uses the count from before the change, since appended rows were already announced; zero is
    // excluded because there would be no last row to name.
    if (takePosts(posts) && shown > 0)
        Q_EMIT dataChanged(index(0), index(int(shown - 1)));
}

void DiscoverPostListModel::updatePosts(const QList<FeedPost> &posts)
{
    // A copy of the list shown shares its storage: nothing to compare.
    if (posts.size() == m_posts.size() && posts.constData() == m_posts.constData())
        return;
    // The kept rows whose post differs, as runs of rows; worked out before the posts are taken in.
    QList<std::pair<int, int>> changed;
    const qsizetype kept = std::min(posts.size(), m_posts.size());
    if (discoverSamePostIds(posts, m_posts, kept)) {
        for (int row = 0; row < kept; ++row) {
            if (posts[row] == m_posts[row])
                continue;
            // Neighbouring rows are joined to save signals: changes in rows 2, 3 and 6 become the
            // runs 2 to 3 and 6 to 6.
            if (!changed.isEmpty() && changed.back().second == row - 1)
                changed.back().second = row;
            else
                changed.append({ row, row });
        }
    }
    // A reset already makes views read everything again, so the collected runs are dropped.
    if (!takePosts(posts))
        return;
    for (const auto &[first, last] : std::as_const(changed))
        Q_EMIT dataChanged(index(first), index(last));
}

const FeedPost *DiscoverPostListModel::postAt(int row) const
{
    // The pointer leads into the stored list and must not be kept beyond the next setPosts or
    // updatePosts.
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
        // Roles unknown to the model go to the function set by setItemData; without one they yield
        // an empty value.
        return m_itemData ? m_itemData(*post, role) : QVariant();
    }
}
