/*
 * Decodes the context of one addressed comment, with availability deciding first. The root and the
 * target are read independently, so either may be unset while the other is there.
 */
#include "api/feed/comment_context.h"

#include "utils/json_read.h"

CommentContext CommentContext::fromJson(const Json &json)
{
    const Json &object = JsonRead::lenientObject(json);
    CommentContext context;
    context.available = JsonRead::lenientTrueOrOneText(object, "available");
    if (!context.available)
        return context;
    // A value that is not an object leaves the comment unset instead of giving one made of
    // defaults.
    if (const Json *root = JsonRead::findPresent(object, "root_comment"); root && root->is_object())
        context.rootComment = CommentItem::fromJson(*root);
    if (const Json *target = JsonRead::findPresent(object, "target_comment"); target && target->is_object())
        context.targetComment = CommentItem::fromJson(*target);
    return context;
}
