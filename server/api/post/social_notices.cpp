/*
 * Builds one notification for each social action and hands it to the inbox. Each function looks up
 * or is given the recipient, fills in the target and the context ids, and writes a summary that
 * lacks its subject. deliverNotice completes the delivery with the actor's nickname and passes it
 * on. The inbox is optional, and without one the actions go through with no notice.
 */
#include "api/post/social_notices.h"

#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/notification_inbox.h"

namespace {

constexpr int kNoticeExcerptLength = 40;

// The nickname is looked up at delivery time. An actor without an account gets a general name, so
// the summary never starts without a subject.
QString noticeNicknameOf(ServerContext &context, qint64 userId)
{
    const std::optional<Account> account = context.accounts.byId(userId);
    return account ? account->nickname : QStringLiteral("CoBo 用户");
}

void deliverNotice(ServerContext &context, NotificationDelivery delivery)
{
    // Tested before the nickname lookup, so no account is read when there is nobody to deliver to.
    if (!context.notifications)
        return;
    delivery.actorName = noticeNicknameOf(context, delivery.actorId);
    // Joins the name to a summary that has to begin with a space: "Ann" and " 关注了你" give "Ann
    // 关注了你". actorId must be set before this call.
    delivery.summary = delivery.actorName + delivery.summary;
    context.notifications->deliver(delivery);
}

} // namespace

namespace socialNotices {

void postLiked(ServerContext &context, qint64 postId, qint64 actorId)
{
    const std::optional<SqlRow> post = context.db.row("SELECT author_id, title FROM posts WHERE id = ?", postId);
    // The post may be gone by the time the notice is made; then there is no author to tell, and
    // the like itself is not affected.
    if (!post)
        return;
    NotificationDelivery delivery;
    delivery.userId = post->integer("author_id");
    delivery.type = QStringLiteral("like");
    delivery.eventType = QStringLiteral("post.like.created");
    delivery.title = QStringLiteral("收到新的点赞");
    delivery.summary = QStringLiteral(" 赞了你的作品《%1》").arg(PostPresenter::preview(post->text("title"), kNoticeExcerptLength));
    delivery.targetType = QStringLiteral("post");
    delivery.targetId = postId;
    delivery.contextPostId = postId;
    delivery.actorId = actorId;
    deliverNotice(context, delivery);
}

void commentLiked(ServerContext &context, qint64 commentId, qint64 actorId)
{
    const std::optional<SqlRow> comment
        = context.db.row("SELECT author_id, post_id, parent_id, content FROM comments WHERE id = ?", commentId);
    if (!comment)
        return;
    NotificationDelivery delivery;
    delivery.userId = comment->integer("author_id");
    delivery.type = QStringLiteral("like");
    delivery.eventType = QStringLiteral("comment.like.created");
    delivery.title = QStringLiteral("收到新的点赞");
    delivery.summary = QStringLiteral(" 赞了你的评论：%1").arg(PostPresenter::preview(comment->text("content"), kNoticeExcerptLength));
    delivery.targetType = QStringLiteral("comment");
    delivery.targetId = commentId;
    delivery.contextPostId = comment->integer("post_id");
    delivery.contextCommentId = commentId;
    // A comment without a parent is the root of its own thread. For a reply, parent_id is taken as
    // the root directly, with no walk further up.
    delivery.contextRootCommentId = comment->isNull("parent_id") ? commentId : comment->integer("parent_id");
    delivery.actorId = actorId;
    deliverNotice(context, delivery);
}

void commented(ServerContext &context, qint64 postId, qint64 commentId, qint64 actorId, std::optional<qint64> rootId,
    std::optional<qint64> replyToId, const QString &content)
{
    NotificationDelivery delivery;
    // replyToId alone decides between reply and comment: it sets the type, the event, the wording
    // and whose author is the recipient. rootId has no part in that choice.
    delivery.type = replyToId ? QStringLiteral("reply") : QStringLiteral("comment");
    delivery.eventType = replyToId ? QStringLiteral("comment.reply.created") : QStringLiteral("post.comment.created");
    if (replyToId) {
        delivery.userId = context.db.scalar(0, "SELECT author_id FROM comments WHERE id = ?", *replyToId);
        delivery.title = QStringLiteral("收到新的回复");
        delivery.summary = QStringLiteral(" 回复了你：%1").arg(PostPresenter::preview(content, kNoticeExcerptLength));
    } else {
        delivery.userId = context.db.scalar(0, "SELECT author_id FROM posts WHERE id = ?", postId);
        delivery.title = QStringLiteral("收到新的评论");
        delivery.summary = QStringLiteral(" 评论了你的作品：%1").arg(PostPresenter::preview(content, kNoticeExcerptLength));
    }
    delivery.targetType = QStringLiteral("comment");
    delivery.targetId = commentId;
    delivery.contextPostId = postId;
    delivery.contextCommentId = commentId;
    // Without a root the new comment starts a thread and is its own root: comment 12 gets root 12,
    // while reply 15 given root 12 keeps 12. The comment replied to is kept apart, as it can be a
    // different one inside the thread.
    delivery.contextRootCommentId = rootId.value_or(commentId);
    delivery.contextReplyToCommentId = replyToId;
    delivery.actorId = actorId;
    deliverNotice(context, delivery);
}

void followed(ServerContext &context, qint64 creatorId, qint64 actorId)
{
    NotificationDelivery delivery;
    delivery.userId = creatorId;
    delivery.type = QStringLiteral("follow");
    delivery.eventType = QStringLiteral("creator.follow.created");
    delivery.title = QStringLiteral("新的关注");
    delivery.summary = QStringLiteral(" 关注了你");
    // The target is the follower, not the person followed, so opening the notice leads to the new
    // follower.
    delivery.targetType = QStringLiteral("user");
    delivery.targetId = actorId;
    delivery.actorId = actorId;
    deliverNotice(context, delivery);
}

} // namespace socialNotices
