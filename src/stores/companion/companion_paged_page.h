#pragma once

#include "api/companion/companion_page.h"
#include "stores/paging/paged_page.h"

#include <QVariant>

// A companion page as a paged store keeps it: each record under its id, in the server's order, and the page's
// next cursor (none ends the list).
template<typename T> [[nodiscard]] PagedPage companionPagedPage(const CompanionPage<T> &page)
{
    PagedPage erased;
    erased.items.reserve(page.items.size());
    for (const T &item : page.items)
        erased.items.append(PagedItem { item.id, QVariant::fromValue(item) });
    erased.nextCursor = page.nextCursor;
    return erased;
}
