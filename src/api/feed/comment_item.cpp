#include "api/feed/comment_item.h"

#include "api/feed/feed_json.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/post_response_time.h"

namespace {

bool commentItemIsDeleted(const Json &object)
{
    if (const Json *status = FeedJson::present(object, "status"); status && JsonRead::textForm(*status) == "deleted")
        return true;
    if (FeedJson::flag(object, "is_deleted"))
        return true;
    if (const Json *state = FeedJson::present(object, "presentation_state"))
        return !(state->is_string() && state->get<std::string>() == "published");
    return false;
}

QList<CommentItem> commentItemReplies(const Json &object)
{
    QList<CommentItem> replies;
    const Json *value = FeedJson::present(object, "replies");
    if (!value)
        return replies;
    if (!value->is_array())
        throw JsonTypeError("comment replies must be an array");
    for (const Json &element : *value) {
        if (element.is_object())
            replies.append(CommentItem::fromJson(element));
    }
    return replies;
}

} // namespace

CommentItem CommentItem::fromJson(const Json &json)
{
    const Json &object = FeedJson::objectView(json);
    CommentItem comment;
    comment.id = FeedJson::integer(object, "id");
    comment.author = FeedAuthor::fromJson(FeedJson::objectField(object, "author"));
    comment.content = FeedJson::text(object, "content", QStringLiteral("该评论已删除"));
    comment.likeCount = FeedJson::integer(object, "like_count");
    comment.replyCount = FeedJson::integer(object, "reply_count");
    if (const Json *viewerLiked = FeedJson::present(FeedJson::objectField(object, "viewer"), "is_liked"))
        comment.isLiked = FeedJson::flag(*viewerLiked);
    else
        comment.isLiked = FeedJson::flag(object, "is_liked");
    comment.createdAt = postResponseTime(object, "created_at");
    comment.isDeleted = commentItemIsDeleted(object);
    if (const Json *state = FeedJson::present(object, "presentation_state"))
        comment.presentationState = JsonRead::textForm(*state);
    comment.parentId = FeedJson::optionalInteger(object, "parent_id");
    comment.replyToCommentId = FeedJson::optionalInteger(object, "reply_to_comment_id");
    if (const Json *replyTo = FeedJson::present(object, "reply_to_author"); replyTo && replyTo->is_object())
        comment.replyToAuthor = FeedAuthor::fromJson(*replyTo);
    comment.replies = commentItemReplies(object);
    comment.repliesNextCursor = FeedJson::optionalText(object, "replies_next_cursor");
    comment.repliesHasMore = FeedJson::flag(object, "replies_has_more");
    return comment;
}

CommentItem CommentItem::copyWith(const Changes &changes) const
{
    CommentItem comment = *this;
    if (changes.isLiked)
        comment.isLiked = *changes.isLiked;
    if (changes.likeCount)
        comment.likeCount = *changes.likeCount;
    if (changes.replies)
        comment.replies = *changes.replies;
    if (changes.repliesHasMore)
        comment.repliesHasMore = *changes.repliesHasMore;
    if (changes.repliesNextCursor)
        comment.repliesNextCursor = *changes.repliesNextCursor;
    if (changes.replyCount)
        comment.replyCount = *changes.replyCount;
    return comment;
}
