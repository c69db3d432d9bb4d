/*
 * Checks what a paged list view shows after its first load: the list, or an empty state with one
 * of two sets of texts. Each case builds a collection from fixed keys, gives the view a filter and
 * looks, starts the load and waits for it to finish. The expected choice depends on whether the
 * collection itself is empty or only the filter leaves nothing.
 */
#include "components/mine/paged_collection_view.h"

#include "components/common/nuvo_list_view.h"
#include "components/mine/mine_collection_empty_state.h"
#include "stores/paging/paged_collection.h"
#include "support/run_task.h"

#include <QProgressBar>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

namespace {

PagedCollection::Options collectionViewPages(QStringList keys)
{
    PagedCollection::Options options;
    // The keys are captured by value, since the loader runs after this function has returned. It
    // ignores the cursor and gives the same page on any call.
    options.loadPage = [keys](std::optional<QString>) -> QCoro::Task<PagedPage> {
        PagedPage page;
        for (const QString &key : keys)
            page.items.append(PagedItem { key, QVariant(key) });
        co_return page;
    };
    return options;
}

TEST(PagedCollectionViewTest, AFilterWithoutHitsShowsItsOwnTextsButAnEmptyListThePlainOnes)
{
    struct Row {
        const char *name;
        QStringList keys;
        QString query;
        QString title;
        QString message;
        bool list;
    };
    // The last case also has a query, yet gets the plain texts: with nothing loaded, blaming the
    // filter would mislead.
    const QList<Row> rows {
        { "rows that pass", { "读书会", "摄影" }, "读书", "", "", true },
        { "nothing passes", { "读书会", "摄影" }, "健身", "没有找到匹配的社群", "仅搜索当前已加载的社群。", false },
        { "no rows at all", {}, "健身", "还没有加入社群", "加入社群后", false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto collection = std::make_shared<PagedCollection>(collectionViewPages(row.keys));
        PagedCollectionLook look;
        look.emptyTitle = QStringLiteral("还没有加入社群");
        look.emptyMessage = QStringLiteral("加入社群后");
        look.filteredEmptyTitle = QStringLiteral("没有找到匹配的社群");
        look.filteredEmptyMessage = QStringLiteral("仅搜索当前已加载的社群。");
        const QString query = row.query;
        // A row passes when its key contains the query: "读书" matches "读书会", while "健身" matches
        // neither key.
        look.filter = [query](const PagedItem &item) { return item.key.contains(query); };
        look.flatRows = true;
        QStyledItemDelegate rows;
        PagedCollectionView view(collection, look, &rows);
        view.resize(400, 600);
        view.show();
        collection->start();
        // The page arrives through a coroutine, so the checks wait until the collection reports
        // that loading has ended.
        testsupport::runUntil([&] { return !collection->state().loading; });
        // Compares the widget currently shown with the list, so a false result means something
        // other than the list is up.
        EXPECT_EQ(view.shownState() == view.list(), row.list);
        if (!row.list) {
            EXPECT_EQ(view.emptyState()->title(), row.title);
            EXPECT_EQ(view.emptyState()->message(), row.message);
        }
        EXPECT_FALSE(view.progressLine()->isVisible());
    }
}

} // namespace
