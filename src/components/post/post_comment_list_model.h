#pragma once

#include "api/feed/comment_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <optional>

// One painted row of the comment list: a state row, a root comment, one reply of its thread, or the thread's
// actions below its replies.
struct PostCommentRow final {
    enum class Kind { loading, failed, empty, root, reply, threadActions };
    enum class ThreadAction { expand, loadMore, retry, collapse };

    Kind kind = Kind::loading;
    CommentItem comment; // the root or reply shown; for thread actions, the root
    qint64 rootId = 0;
    bool firstRoot = false;
    bool highlighted = false;
    bool textExpanded = false;
    bool likePending = false;
    bool ownComment = false;
    // Thread actions, in order; a spinner stands first while the thread's replies load.
    bool threadLoading = false;
    QList<ThreadAction> actions;
    // The number in "展开 n 条回复"; below 1 reads "展开更多回复".
    qint64 remainingReplies = 0;
};

// What the comment list is drawn from: the state of the comments and the flags of each comment.
struct PostCommentListContent final {
    QList<CommentItem> comments;
    bool loading = true;
    bool failed = false;
    std::optional<qint64> viewerId;
    std::optional<qint64> highlightedCommentId;
    QSet<qint64> expandedTextIds;
    QSet<qint64> loadingReplyIds;
    QSet<qint64> expandedThreadIds;
    QSet<qint64> failedReplyIds;
    QSet<qint64> likingCommentIds;
};

// The rows of a post's comments: each root comment followed by the replies its thread shows (two while
// collapsed, all loaded ones while expanded) and the thread's actions. Rows are rebuilt for every content; rows
// with the same comments in the same places are reported as changed, anything else as a reset.
class PostCommentListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { CommentIdRole = Qt::UserRole + 1, KindRole };

    explicit PostCommentListModel(QObject *parent = nullptr);

    void setContent(const PostCommentListContent &content);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] const PostCommentRow &rowAt(int row) const { return m_rows.at(row); }
    // The row of a comment (root or reply), or -1.
    [[nodiscard]] int rowOfComment(qint64 commentId) const;

    // The replies a root's thread counts as shown: not deleted, or only waiting for review.
    [[nodiscard]] static qint64 remainingReplies(const CommentItem &root);

private:
    QList<PostCommentRow> m_rows;
};
