#pragma once

#include "api/feed/comment_item.h"

#include <QList>

#include <optional>

class Instant;

// The order of a post's comment thread: root comments newest first, replies oldest first, equal times by id.
// Both sorts first drop repeated ids (the last copy wins), so every sorted list holds each comment once.
namespace PostCommentOrdering {

// Microseconds since the epoch; -1 without a time, so an untimed comment sorts after every timed root comment
// and before every timed reply.
[[nodiscard]] qint64 timestamp(const std::optional<Instant> &time);
[[nodiscard]] QList<CommentItem> sortRootComments(const QList<CommentItem> &comments);
[[nodiscard]] QList<CommentItem> sortReplies(const QList<CommentItem> &replies);
// A root comment read again (the context of a focused comment) merged into the copy the list holds: the incoming
// replies replace or join the held ones, the held paging of the replies stays, and the larger reply count wins.
[[nodiscard]] CommentItem mergeRootComment(const CommentItem &present, const CommentItem &incoming);

} // namespace PostCommentOrdering
