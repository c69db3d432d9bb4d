#pragma once

#include "api/client/api_decoders.h"
#include "models/common/cursor_page.h"
#include "utils/json_read.h"

// The cursor page of every group list answer: "items" (or "list" when absent, object elements only),
// "next_cursor"/"nextCursor", "has_more"/"hasMore" (true, 1 or "1"), "comment_count"/"commentCount". The data must
// be an object.
template<typename T> CursorPage<T> chatGroupCursorPage(const Json &data, T (*decode)(const Json &))
{
    const Json &page = ApiDecoders::object(data);
    CursorPage<T> result;
    const Json *items = JsonRead::find(page, "items");
    if (!items)
        items = JsonRead::find(page, "list");
    if (items && items->is_array()) {
        for (const Json &item : *items) {
            if (item.is_object())
                result.items.append(decode(item));
        }
    }
    const Json *next = JsonRead::firstPresent(page, { "next_cursor", "nextCursor" });
    if (next)
        result.nextCursor = JsonRead::nonEmptyText(*next);
    const Json *more = JsonRead::firstPresent(page, { "has_more", "hasMore" });
    result.hasMore = more
        && ((more->is_boolean() && more->get<bool>()) || (more->is_number() && more->get<double>() == 1.0)
            || (more->is_string() && more->get<std::string>() == "1"));
    if (const Json *count = JsonRead::firstPresent(page, { "comment_count", "commentCount" })) {
        if (const std::optional<qint64> value = JsonRead::toInt(*count))
            result.commentCount = static_cast<int>(*value);
    }
    return result;
}
