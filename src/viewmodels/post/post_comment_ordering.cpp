/*
 * Orders a post's comments and folds a newly read root into the held one. Both sorts first remove
 * repeated ids, then compare times and fall back to the id, so two different comments never tie.
 * mergeRootComment() runs the reply sort over its joined list.
 */
#include "viewmodels/post/post_comment_ordering.h"

#include "utils/instant.h"

#include <QHash>

#include <algorithm>

namespace {

// Keeps the last copy of each id, at the place of that last copy.
QList<CommentItem> commentsWithoutRepeats(const QList<CommentItem> &comments)
{
    // For the ids 5, 7, 5 the map ends with 5 at index 2 and 7 at index 1, so the second pass
    // keeps 7 and then the later 5.
    QHash<qint64, qsizetype> lastIndex;
    for (qsizetype i = 0; i < comments.size(); ++i)
        lastIndex.insert(comments.at(i).id, i);
    QList<CommentItem> out;
    out.reserve(lastIndex.size());
    for (qsizetype i = 0; i < comments.size(); ++i) {
        if (lastIndex.value(comments.at(i).id) == i)
            out.append(comments.at(i));
    }
    return out;
}

} // namespace

qint64 PostCommentOrdering::timestamp(const std::optional<Instant> &time)
{
    return time ? time->micros() : -1;
}

QList<CommentItem> PostCommentOrdering::sortRootComments(const QList<CommentItem> &comments)
{
    QList<CommentItem> out = commentsWithoutRepeats(comments);
    std::stable_sort(out.begin(), out.end(), [](const CommentItem &a, const CommentItem &b) {
        const qint64 ta = timestamp(a.createdAt);
        const qint64 tb = timestamp(b.createdAt);
        return ta != tb ? ta > tb : a.id > b.id;
    });
    return out;
}

QList<CommentItem> PostCommentOrdering::sortReplies(const QList<CommentItem> &replies)
{
    QList<CommentItem> out = commentsWithoutRepeats(replies);
    std::stable_sort(out.begin(), out.end(), [](const CommentItem &a, const CommentItem &b) {
        const qint64 ta = timestamp(a.createdAt);
        const qint64 tb = timestamp(b.createdAt);
        return ta != tb ? ta < tb : a.id < b.id;
    });
    return out;
}

CommentItem PostCommentOrdering::mergeRootComment(const CommentItem &present, const CommentItem &incoming)
{
    QList<CommentItem> replies = present.replies;
    for (const CommentItem &reply : incoming.replies) {
        const auto found = std::find_if(
            replies.begin(), replies.end(), [&reply](const CommentItem &held) { return held.id == reply.id; });
        if (found != replies.end())
            *found = reply;
        else
            replies.append(reply);
    }
    // Starts from the incoming copy for its fresher fields; replies, reply paging and count are
    // then set one by one.
    CommentItem merged = incoming;
    merged.replies = sortReplies(replies);
    // The incoming replies are no page of the held list, so its cursor must go on from where that
    // list stopped.
    merged.repliesNextCursor = present.repliesNextCursor;
    merged.repliesHasMore = present.repliesHasMore;
    merged.replyCount = std::max(present.replyCount, incoming.replyCount);
    return merged;
}
