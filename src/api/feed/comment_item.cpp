/*
 * Decodes comments with their replies and makes changed copies of them. CommentItem::fromJson and
 * commentItemReplies call each other, so replies nest as deep as the answer does, and a malformed
 * "replies" at any depth throws out of the outermost call.
 */
#include "api/feed/comment_item.h"

#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/post_response_time.h"

namespace {

// The first two fields can only confirm a deletion; otherwise the next one is asked. A present
// "presentation_state" must be exactly the string "published", so "temporarily_hidden" or a number
// counts as deleted, while a comment with none of the three fields does not.
bool commentItemIsDeleted(const Json &object)
{
    if (const Json *status = JsonRead::findPresent(object, "status"); status && JsonRead::textForm(*status) == "deleted")
        return true;
    if (JsonRead::lenientTrueOrOneText(object, "is_deleted"))
        return true;
    if (const Json *state = JsonRead::findPresent(object, "presentation_state"))
        return !(state->is_string() && state->get<std::string>() == "published");
    return false;
}

// Missing replies give an empty list. Inside an array, elements that are not objects are skipped,
// so one object followed by a 3 gives one reply.
QList<CommentItem> commentItemReplies(const Json &object)
{
    QList<CommentItem> replies;
    const Json *value = JsonRead::findPresent(object, "replies");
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
    const Json &object = JsonRead::lenientObject(json);
    CommentItem comment;
    comment.id = JsonRead::lenientParsedInt(object, "id");
    comment.author = FeedAuthor::fromJson(JsonRead::lenientObject(object, "author"));
    comment.content = JsonRead::lenientString(object, "content", QStringLiteral("该评论已删除"));
    comment.likeCount = JsonRead::lenientParsedInt(object, "like_count");
    comment.replyCount = JsonRead::lenientParsedInt(object, "reply_count");
    // The viewer's own flag wins whenever it is present, even as false; the top-level one is only
    // the fallback.
    if (const Json *viewerLiked = JsonRead::findPresent(JsonRead::lenientObject(object, "viewer"), "is_liked"))
        comment.isLiked = JsonRead::lenientTrueOrOneText(*viewerLiked);
    else
        comment.isLiked = JsonRead::lenientTrueOrOneText(object, "is_liked");
    comment.createdAt = postResponseTime(object, "created_at");
    comment.isDeleted = commentItemIsDeleted(object);
    // Kept beside isDeleted, which folds every state other than "published" into one bool.
    if (const Json *state = JsonRead::findPresent(object, "presentation_state"))
        comment.presentationState = JsonRead::textForm(*state);
    comment.parentId = JsonRead::toParsedInt(object, "parent_id");
    comment.replyToCommentId = JsonRead::toParsedInt(object, "reply_to_comment_id");
    if (const Json *replyTo = JsonRead::findPresent(object, "reply_to_author"); replyTo && replyTo->is_object())
        comment.replyToAuthor = FeedAuthor::fromJson(*replyTo);
    comment.replies = commentItemReplies(object);
    comment.repliesNextCursor = JsonRead::nonEmptyText(object, "replies_next_cursor");
    comment.repliesHasMore = JsonRead::lenientTrueOrOneText(object, "replies_has_more");
    return comment;
}

bool operator==(const CommentItem &, const CommentItem &) = default;

// Changes are tested for presence, not value, so false, 0 and an empty list are applied: a
// likeCount of 0 turns 5 likes into 0.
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
    // Only the outer optional is tested and unwrapped; the inner one is assigned even when empty.
    if (changes.repliesNextCursor)
        comment.repliesNextCursor = *changes.repliesNextCursor;
    if (changes.replyCount)
        comment.replyCount = *changes.replyCount;
    return comment;
}
