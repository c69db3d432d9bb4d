#include "api/bookmark/bookmark_relation.h"

#include "api/bookmark/bookmark_json.h"
#include "api/client/api_decoders.h"

BookmarkRelation BookmarkRelation::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkRelation relation;
    relation.postId = BookmarkJson::requireId(object, "post_id");
    relation.bookmarked = BookmarkJson::requireBool(object, "bookmarked");
    relation.groupId = BookmarkJson::optionalString(object, "group_id");
    return relation;
}
