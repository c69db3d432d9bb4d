#pragma once

#include "api/bookmark/bookmark_decoding.h"
#include "utils/json_read.h"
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
    page.hasMore = JsonRead::requireBool(object, "has_more", BookmarkDecoding::kNotBoolean);
    page.nextCursor = JsonRead::typedOptionalString(object, "next_cursor");
    if (page.hasMore && (!page.nextCursor || page.nextCursor->isEmpty()))
        throw JsonFormatError("分页游标缺失");
    page.items = ApiDecoders::list<Item>(JsonRead::fieldOrNull(object, "items"), decodeItem);
    return page;
}
