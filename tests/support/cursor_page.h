#pragma once

#include "utils/json.h"

#include <optional>

namespace testsupport {

// How a page without a next one says so: "next_cursor": null, or no "next_cursor" at all.
enum class LastPage { NullCursor, NoCursor };

// The data of one page of a cursor-paged list as the API answers it: {"items", "has_more", "next_cursor"}.
// `next` is the next page's cursor, null when there is none; `hasMore` whether there is a next page, by default
// whether there is a cursor. A null cursor is written as null, or left out with LastPage::NoCursor.
[[nodiscard]] Json cursorPage(Json items, Json next = nullptr, std::optional<bool> hasMore = std::nullopt,
    LastPage last = LastPage::NullCursor);
// The same with the cursor as text; a null pointer is no cursor.
[[nodiscard]] Json cursorPage(Json items, const char *next, std::optional<bool> hasMore = std::nullopt,
    LastPage last = LastPage::NullCursor);

} // namespace testsupport
