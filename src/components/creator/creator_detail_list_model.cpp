/*
 * Holds the rows of a creator tab and serves them to the view and its delegate. setRows compares
 * the new rows with the held ones by kind and key, then picks the mildest signal that fits:
 * changed data, a replaced tail or a full reset. data turns post rows into feed cards on request
 * and answers the plain roles directly.
 */
#include "components/creator/creator_detail_list_model.h"

#include "components/creator/creator_detail_labels.h"
#include "components/post/post_feed_card_delegate.h"
#include "utils/clock.h"

namespace {

// The key alone does not identify a row, since pinned works and posts take it from different
// fields; setRows therefore compares the kind as well.
qint64 creatorRowKey(const CreatorDetailRow &row)
{
    return row.kind == CreatorDetailRow::Kind::pinnedWork ? row.pinnedWork.postId : row.post.id;
}

} // namespace

CreatorDetailListModel::CreatorDetailListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void CreatorDetailListModel::setRows(QList<CreatorDetailRow> rows)
{
    // Equal length, kinds and keys mean that no index moves, so the view can keep its selection
    // and scroll position.
    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i)
        sameShape = rows[i].kind == m_rows[i].kind && creatorRowKey(rows[i]) == creatorRowKey(m_rows[i]);
    if (sameShape) {
        m_rows = std::move(rows);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // Rows appended after the current ones (a next page) keep the measured rows above.
    bool appended = rows.size() > m_rows.size() && !m_rows.isEmpty();
    // The last held row is left out of the comparison, because a closing row such as the load-more
    // button may give way to the next page.
    for (qsizetype i = 0; appended && i + 1 < m_rows.size(); ++i)
        appended = rows[i].kind == m_rows[i].kind && creatorRowKey(rows[i]) == creatorRowKey(m_rows[i]);
    if (appended) {
        const int last = int(m_rows.size()) - 1;
        // With 5 rows held and 8 given, row 4 is removed, then rows 4 to 7 are inserted. Each
        // change to m_rows must sit inside its begin and end pair, or the view's row count goes
        // wrong.
        beginRemoveRows({}, last, last);
        m_rows.removeLast();
        endRemoveRows();
        beginInsertRows({}, last, int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        // The kept rows have the same keys but may carry new counts or flags.
        if (last > 0)
            Q_EMIT dataChanged(index(0), index(last - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int CreatorDetailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CreatorDetailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CreatorDetailRow &row = m_rows.at(index.row());
    const bool postRow = row.kind == CreatorDetailRow::Kind::post || row.kind == CreatorDetailRow::Kind::communityPost;
    if (role == PostFeedCardDelegate::ContentRole) {
        if (!postRow)
            return {};
        // The app's feed card, with this page's text rule and the publication time as the subtitle.
        const QString published
            = CreatorDetailLabels::timeLabel(row.post.publishedAt, Clock::system().now()) + QStringLiteral(" 发布");
        PostFeedCardContent card = PostFeedCardContent::fromPost(row.post, published);
        // postText already falls back to the title, so leaving it here could show the same text
        // twice.
        card.title.clear();
        card.body = CreatorDetailLabels::postText(row.post);
        if (row.kind == CreatorDetailRow::Kind::communityPost)
            card.authorName = row.text;
        card.footer.reset();
        return QVariant::fromValue(card);
    }
    switch (role) {
    case KindRole:
        return int(row.kind);
    case PostIdRole:
        return creatorRowKey(row);
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        return row.kind == CreatorDetailRow::Kind::empty ? row.text : row.post.title;
    default:
        return {};
    }
}
