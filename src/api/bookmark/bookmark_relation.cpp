/*
 * Decodes one post's bookmark state from a JSON object, reading the post id and the flag as
 * required fields and the group id as an optional one, without comparing them.
 */
#include "api/bookmark/bookmark_relation.h"

#include "api/bookmark/bookmark_decoding.h"
#include "utils/json_read.h"
#include "api/client/api_decoders.h"

BookmarkRelation BookmarkRelation::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkRelation relation;
    relation.postId = JsonRead::requireNonEmptyString(object, "post_id", BookmarkDecoding::kMissingIdOrName);
    relation.bookmarked = JsonRead::requireBool(object, "bookmarked", BookmarkDecoding::kNotBoolean);
    relation.groupId = JsonRead::typedOptionalString(object, "group_id");
    return relation;
}
