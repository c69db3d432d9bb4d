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
// The same, saying first how the last page looks: cursorPage(items, LastPage::NoCursor).
[[nodiscard]] Json cursorPage(
    Json items, LastPage last, Json next = nullptr, std::optional<bool> hasMore = std::nullopt);

// A page of a list of posts (or another list the client asks the comment presentation of): a cursor page that
// also names the comment presentation ("v2").
// Post lists leave the cursor out on their last page unless told otherwise.
[[nodiscard]] Json postListPage(Json items, Json next = nullptr, LastPage last = LastPage::NoCursor);
[[nodiscard]] Json postListPage(Json items, const char *next, LastPage last = LastPage::NoCursor);

} // namespace testsupport
