#pragma once

#include "stores/paging/paged_page.h"

#include <memory>

class PagedStore;

// The rows of a list that shows one server page at a time behind buttons of its own (a page is replaced, never
// extended): a store holding that page as it was read, in the order given, which loads nothing else and ends
// there. Whoever shows it starts it; its rows are in once start() returns.
[[nodiscard]] std::shared_ptr<PagedStore> shownPageStore(QList<PagedItem> rows);
