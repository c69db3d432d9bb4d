/*
 * Builds the JSON pages that tests serve for cursor-paged lists. The overloads taking text or a
 * leading LastPage only reshape their arguments and end in the first cursorPage(), which decides
 * the paging fields.
 */
#include "support/cursor_page.h"

#include <utility>

namespace testsupport {

Json cursorPage(Json items, Json next, std::optional<bool> hasMore, LastPage last)
{
    Json page = Json::object();
    page["items"] = std::move(items);
    // Has to come before `next` is moved from below. An explicit hasMore wins over the cursor, so
    // the two can be made to disagree.
    page["has_more"] = hasMore.value_or(!next.is_null());
    if (!next.is_null() || last == LastPage::NullCursor)
        page["next_cursor"] = std::move(next);
    return page;
}

Json cursorPage(Json items, const char *next, std::optional<bool> hasMore, LastPage last)
{
    return cursorPage(std::move(items), next ? Json(next) : Json(nullptr), hasMore, last);
}

Json cursorPage(Json items, LastPage last, Json next, std::optional<bool> hasMore)
{
    return cursorPage(std::move(items), std::move(next), hasMore, last);
}

Json postListPage(Json items, Json next, LastPage last)
{
    Json page = cursorPage(std::move(items), std::move(next), std::nullopt, last);
    page["comment_presentation"] = "v2";
    return page;
}

Json postListPage(Json items, const char *next, LastPage last)
{
    return postListPage(std::move(items), next ? Json(next) : Json(nullptr), last);
}

} // namespace testsupport
