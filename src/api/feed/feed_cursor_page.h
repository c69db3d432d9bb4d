#pragma once

#include "utils/json_read.h"
#include "models/common/cursor_page.h"
#include "utils/json.h"

#include <type_traits>
#include <utility>

// The cursor page of the feed family and of every list that pages the same way: "items" (or "list" when
// "items" is missing; a present non-array "items" gives no items), object elements only, each passed to the
// item decoder; "next_cursor"/"nextCursor" (empty is none), "has_more"/"hasMore" (true, 1 or "1"),
// "comment_count"/"commentCount". A non-object reads as an empty page; a decoder's failure fails the page.
template<typename Decoder> auto cursorPageFromJson(const Json &json, Decoder &&itemDecoder)
    -> CursorPage<std::decay_t<decltype(itemDecoder(std::declval<const Json &>()))>>
{
    using Item = std::decay_t<decltype(itemDecoder(std::declval<const Json &>()))>;
    const Json &object = JsonRead::lenientObject(json);
    CursorPage<Item> page;
    const Json *items = JsonRead::findPresent(object, "items");
    if (!items)
        items = JsonRead::findPresent(object, "list");
    if (items && items->is_array()) {
        for (const Json &element : *items) {
            if (element.is_object())
                page.items.append(itemDecoder(element));
        }
    }
    if (const Json *next = JsonRead::firstPresent(object, { "next_cursor", "nextCursor" }))
        page.nextCursor = JsonRead::nonEmptyText(*next);
    if (const Json *more = JsonRead::firstPresent(object, { "has_more", "hasMore" }))
        page.hasMore = JsonRead::lenientTrueOrOneText(*more);
    if (const Json *count = JsonRead::firstPresent(object, { "comment_count", "commentCount" }))
        page.commentCount = JsonRead::toParsedInt(*count);
    return page;
}
