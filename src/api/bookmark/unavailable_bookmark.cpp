/*
 * Turns one listed JSON entry into an UnavailableBookmark, checking the flag before the other
 * fields are read.
 */
#include "api/bookmark/unavailable_bookmark.h"

#include "api/bookmark/bookmark_decoding.h"
#include "utils/json_read.h"
#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"

UnavailableBookmark UnavailableBookmark::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    // A flag of 1 or "true" throws as well; testing the type first keeps get<bool>() from raising
    // its own type error.
    const Json &flag = JsonRead::fieldOrNull(object, "unavailable");
    if (!flag.is_boolean() || !flag.get<bool>())
        throw JsonFormatError("失效收藏标识缺失");
    UnavailableBookmark item;
    item.postId = JsonRead::requireNonEmptyString(object, "post_id", BookmarkDecoding::kMissingIdOrName);
    item.groupId = JsonRead::typedOptionalString(object, "group_id");
    return item;
}
