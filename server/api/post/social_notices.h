#pragma once

#include <QString>

#include <optional>

struct ServerContext;

// The notifications the content families' actions produce for the person acted on: a like of a post or a
// comment, a comment or a reply, a new follower. Nothing is delivered for acting on one's own content, and
// nothing when the platform runs without a notification inbox.
namespace socialNotices {

void postLiked(ServerContext &context, qint64 postId, qint64 actorId);
void commentLiked(ServerContext &context, qint64 commentId, qint64 actorId);
// A comment on a post, or a reply to the comment replyTo (whose author hears it instead of the post's).
void commented(ServerContext &context, qint64 postId, qint64 commentId, qint64 actorId, std::optional<qint64> rootId,
    std::optional<qint64> replyToId, const QString &content);
void followed(ServerContext &context, qint64 creatorId, qint64 actorId);

} // namespace socialNotices
