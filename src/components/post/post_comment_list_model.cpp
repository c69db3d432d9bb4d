/*
 * Turns the state of a post's comments into one flat list of painted rows, so that a thread needs
 * no tree model. Each setContent builds the whole list anew, compares it with the current one by
 * row key, and then tells the view either that the rows changed in place or that the model was
 * reset. The lookups read that stored list by position, so a row number holds only until the next
 * setContent.
 */
#include "components/post/post_comment_list_model.h"

namespace {

constexpr int kPostThreadPreview = 2;

// Kind is part of the key because a root and its thread actions row carry the same comment: root
// 42 gives "3:42" and its actions "5:42". Flags, text and the action list are left out, so a
// change in those alone keeps the key.
QString postCommentRowKey(const PostCommentRow &row)
{
    return QString::number(int(row.kind)) + QLatin1Char(':') + QString::number(row.comment.id);
}

} // namespace

PostCommentListModel::PostCommentListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Only the first two loaded replies are looked at, whether or not the thread is expanded. A
// deleted reply doesn't count as shown unless it is temporarily hidden: with replyCount 5 and one
// of the two deleted, counted is 1 and the result 4. A replyCount smaller than the counted replies
// gives 0.
qint64 PostCommentListModel::remainingReplies(const CommentItem &root)
{
    qint64 counted = 0;
    for (qsizetype i = 0; i < root.replies.size() && i < kPostThreadPreview; ++i) {
        const CommentItem &reply = root.replies.at(i);
        if (!reply.isDeleted || reply.presentationState == QStringLiteral("temporarily_hidden"))
            ++counted;
    }
    return std::max<qint64>(root.replyCount - counted, 0);
}

void PostCommentListModel::setContent(const PostCommentListContent &content)
{
    QList<PostCommentRow> rows;
    const auto stateRow = [&rows](PostCommentRow::Kind kind) {
        PostCommentRow row;
        row.kind = kind;
        rows.append(row);
    };
    // Loading wins over failed, and failed over empty, so there is at most one state row. While
    // either flag is set, comments already in the content get no rows.
    if (content.loading)
        stateRow(PostCommentRow::Kind::loading);
    else if (content.failed)
        stateRow(PostCommentRow::Kind::failed);
    else if (content.comments.isEmpty())
        stateRow(PostCommentRow::Kind::empty);
    // Shared by roots and replies, so both carry the same flags. Without a highlighted id or a
    // viewer id the matching flag stays false.
    const auto fill = [&content](PostCommentRow &row, const CommentItem &comment) {
        row.comment = comment;
        row.highlighted = content.highlightedCommentId == comment.id;
        row.textExpanded = content.expandedTextIds.contains(comment.id);
        row.likePending = content.likingCommentIds.contains(comment.id);
        row.ownComment = content.viewerId && comment.author.id == *content.viewerId;
    };
    if (!content.loading && !content.failed) {
        bool first = true;
        for (const CommentItem &root : content.comments) {
            PostCommentRow rootRow;
            rootRow.kind = PostCommentRow::Kind::root;
            rootRow.rootId = root.id;
            rootRow.firstRoot = first;
            first = false;
            fill(rootRow, root);
            rows.append(rootRow);

            const bool expanded = content.expandedThreadIds.contains(root.id);
            const qsizetype visible = expanded ? root.replies.size() : std::min<qsizetype>(root.replies.size(), kPostThreadPreview);
            for (qsizetype i = 0; i < visible; ++i) {
                PostCommentRow reply;
                reply.kind = PostCommentRow::Kind::reply;
                reply.rootId = root.id;
                fill(reply, root.replies.at(i));
                rows.append(reply);
            }
            // A thread with two loaded replies and no further page needs no action; a third loaded
            // reply or a further page does.
            const bool moreToShow = root.repliesHasMore || root.replies.size() > kPostThreadPreview;
            PostCommentRow actions;
            actions.kind = PostCommentRow::Kind::threadActions;
            actions.rootId = root.id;
            // The root goes along so that the row has a stable key and an id of its own thread.
            actions.comment = root;
            actions.remainingReplies = remainingReplies(root);
            if (!expanded && moreToShow) {
                actions.actions.append(PostCommentRow::ThreadAction::expand);
            } else if (expanded) {
                // Loading hides both retry and load more, and a failed page offers retry instead
                // of load more. Collapse comes last in each case.
                if (content.loadingReplyIds.contains(root.id))
                    actions.threadLoading = true;
                else if (content.failedReplyIds.contains(root.id))
                    actions.actions.append(PostCommentRow::ThreadAction::retry);
                else if (root.repliesHasMore)
                    actions.actions.append(PostCommentRow::ThreadAction::loadMore);
                actions.actions.append(PostCommentRow::ThreadAction::collapse);
            }
            if (!actions.actions.isEmpty() || actions.threadLoading)
                rows.append(actions);
        }
    }

    // Rows match only if count, order, kind and comment id all agree. A like or a thread going
    // from load more to retry passes; a new reply or a swapped pair does not.
    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i)
        sameShape = postCommentRowKey(rows.at(i)) == postCommentRowKey(m_rows.at(i));
    if (sameShape) {
        m_rows = std::move(rows);
        // dataChanged leaves the view's indexes valid, while the reset below discards them.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PostCommentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PostCommentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PostCommentRow &row = m_rows.at(index.row());
    switch (role) {
    case CommentIdRole:
        return row.comment.id;
    case KindRole:
        return int(row.kind);
    case Qt::DisplayRole:
        return row.comment.content;
    default:
        return {};
    }
}

// Thread action rows are passed over because they hold the root's comment too. A reply folded away
// in a collapsed thread has no row and gives -1.
int PostCommentListModel::rowOfComment(qint64 commentId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const PostCommentRow &row = m_rows.at(i);
        if ((row.kind == PostCommentRow::Kind::root || row.kind == PostCommentRow::Kind::reply)
            && row.comment.id == commentId)
            return int(i);
    }
    return -1;
}
