/*
 * Wraps rows already at hand in a PagedStore whose loader answers with them and no next cursor.
 */
#include "stores/paging/shown_page_store.h"

#include "stores/paging/paged_store.h"

namespace {

QCoro::Task<PagedPage> shownPageRows(PagedPage page)
{
    co_return page;
}

} // namespace

std::shared_ptr<PagedStore> shownPageStore(QList<PagedItem> rows)
{
    PagedStore::Options options;
    // An empty list still asks for a page size of 1.
    options.pageSize = int(qMax<qsizetype>(1, rows.size()));
    options.load = [page = PagedPage { std::move(rows), std::nullopt }](const PageRequest &) {
        return shownPageRows(page);
    };
    return std::make_shared<PagedStore>(std::move(options));
}
