#include "stores/paging/shown_page_store.h"

#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

// A page shown as it was read: its rows are in as soon as the store starts, in the order given, and the list ends
// there (the screen's own buttons open other pages); an empty page is an empty list.
TEST(ShownPageStoreTest, HoldsThePageAsReadAndEndsThere)
{
    const struct {
        const char *name;
        QStringList keys;
    } cases[] = {
        { "empty", {} },
        { "one", { QStringLiteral("r1") } },
        { "server order", { QStringLiteral("r3"), QStringLiteral("r1"), QStringLiteral("r2") } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QList<PagedItem> items;
        for (const QString &key : row.keys)
            items.append(PagedItem { key, QVariant::fromValue(QString(key + QStringLiteral(" item"))) });
        const std::shared_ptr<PagedStore> store = shownPageStore(items);
        EXPECT_EQ(store->count(), 0) << "nothing before it starts";
        store->start();
        ASSERT_EQ(store->count(), row.keys.size());
        for (qsizetype i = 0; i < row.keys.size(); ++i) {
            EXPECT_EQ(store->at(i).key, row.keys.at(i));
            const QString *item = pagedItem<QString>(*store, i);
            ASSERT_TRUE(item);
            EXPECT_EQ(*item, QString(row.keys.at(i) + QStringLiteral(" item")));
        }
        EXPECT_FALSE(store->nextCursor());
        store->more();
        testsupport::drainEvents();
        EXPECT_EQ(store->count(), row.keys.size());
        EXPECT_FALSE(store->loadingMore());
        EXPECT_EQ(store->state().body,
            row.keys.isEmpty() ? PagedListStatus::Body::Empty : PagedListStatus::Body::None);
    }
}

} // namespace
