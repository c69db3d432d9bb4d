#pragma once

#include "api/bookmark/bookmark_json.h"
#include "api/client/api_decoders.h"
#include "models/common/cursor_page.h"
#include "utils/json.h"
#include "utils/json_format_error.h"

// A page of a bookmark list, read strictly: "has_more" a JSON boolean, "next_cursor" text or null and not empty
// while there is more, "items" an array of objects each passed to the item decoder. No comment count.
template<typename Item, typename Decoder> CursorPage<Item> bookmarkPageFromJson(const Json &json, Decoder &&decodeItem)
{
    const Json &object = ApiDecoders::object(json);
    CursorPage<Item> page;
    page.hasMore = BookmarkJson::requireBool(object, "has_more");
    page.nextCursor = BookmarkJson::optionalString(object, "next_cursor");
    if (page.hasMore && (!page.nextCursor || page.nextCursor->isEmpty()))
        throw JsonFormatError("分页游标缺失");
    page.items = ApiDecoders::list<Item>(BookmarkJson::field(object, "items"), decodeItem);
    return page;
}
