#pragma once

#include "api/feed/comment_item.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What the comment half of the post detail screen shows: the root comments in display order (each holding its
// loaded replies), the paging of the list and of each thread, and the flags of the comment actions.
struct PostCommentsSnapshot final {
    QList<CommentItem> comments;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    // The first page decides the state of the list: loading, failed, empty or filled.
    bool loadingComments = true;
    std::optional<QString> commentsError;
    bool loadingMore = false;
    // A failed (or stuck) further page; automatic paging waits for the retry row.
    std::optional<QString> moreError;
    // The count read with the first page, raised by every sent comment; it replaces the post's count.
    std::optional<qint64> commentCountOverride;
    std::optional<CommentItem> replyTarget;
    bool submitting = false;
    // The composer's text as the screen shows it.
    QString composerText;
    std::optional<qint64> highlightedCommentId;
    // Raised when the focused comment should be scrolled into view.
    quint64 revealHighlightRequest = 0;
    QSet<qint64> loadingReplyIds;
    QSet<qint64> expandedThreadIds;
    QSet<qint64> failedReplyIds;
    QSet<qint64> expandedTextIds;
    QSet<qint64> likingCommentIds;
    QSet<qint64> deletingCommentIds;
};
