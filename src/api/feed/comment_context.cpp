#include "api/feed/comment_context.h"

#include "api/feed/feed_json.h"

CommentContext CommentContext::fromJson(const Json &json)
{
    const Json &object = FeedJson::objectView(json);
    CommentContext context;
    context.available = FeedJson::flag(object, "available");
    if (!context.available)
        return context;
    if (const Json *root = FeedJson::present(object, "root_comment"); root && root->is_object())
        context.rootComment = CommentItem::fromJson(*root);
    if (const Json *target = FeedJson::present(object, "target_comment"); target && target->is_object())
        context.targetComment = CommentItem::fromJson(*target);
    return context;
}
