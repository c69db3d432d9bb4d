#pragma once

#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_paged_list_rows.h"
#include "models/common/cursor_page.h"
#include "stores/paging/paged_items.h"

#include <functional>
#include <memory>
#include <optional>

// Everything a screen gives a paged list; fixed for the life of the view.
template<typename T> struct NuvoPagedListOptions final {
    using Page = CursorPage<T>;
    // A cursor of none asks for the first page.
    std::function<QCoro::Task<Page>(std::optional<QString> cursor)> loader;
    // The same with the whole request (cursor, page size, the list's cancel token); used when set.
    std::function<QCoro::Task<Page>(const PageRequest &request)> requestLoader;
    // A store owned elsewhere (by the screen's view model); the loaders, itemsOf, nextCursorOf,
    // onRefresh, pageSize and changeOf are then the store's business and unused here.
    std::shared_ptr<PagedStore> store;
    int pageSize = 20;
    // Identity for de-duplication across pages: the first occurrence wins.
    std::function<QString(const T &)> keyOf;
    // Painted rows: this delegate paints and measures every item row (read it with PagedListModel::itemOf<T>
    // on its index); no widget per row, so long lists stay fast. Not owned.
    QAbstractItemDelegate *itemDelegate = nullptr;
    // Widget rows, used without itemDelegate: one widget per item, for short lists with live controls.
    std::function<QWidget *(const T &)> itemBuilder;
    // Qt::DisplayRole and the screen's own roles of an item row, for the item delegate.
    std::function<QVariant(const T &, int role)> itemData;
    QString emptyLabel;
    bool embedded = false;
    bool showFailures = true;
    // Default: the page's items.
    std::function<QList<T>(const Page &)> itemsOf;
    // Default: the page's next cursor while it says it has more. None or empty ends the list.
    std::function<std::optional<QString>(const Page &)> nextCursorOf;
    std::function<QWidget *(const QList<T> &shown)> headerBuilder;
    QWidget *footer = nullptr;
    // Awaited at the end of every successful refresh (screens reload their own summary with it).
    std::function<QCoro::Task<void>()> onRefresh;
    // Applies a change of a shared entity to a row in place (see PagedStore::followChanges).
    PagedChangeOf<T> changeOf;
    QMargins padding;
};

// The endless list fed page by page from a cursor API: a thin typed adapter over PagedStore (paging,
// de-duplication, refresh, status) and NuvoPagedListBase (drawing). It keeps the cursors it has opened,
// merges their pages in order without repeating a key, loads the next page near the end, retries a
// failed page, and runs at most one refresh at a time, showing the items it had meanwhile.
template<typename T> class NuvoPagedList final : public NuvoPagedListBase {
public:
    using Page = CursorPage<T>;
    using Cursor = std::optional<QString>;

    explicit NuvoPagedList(NuvoPagedListOptions<T> options, QWidget *parent = nullptr)
        : NuvoPagedListBase(storeFor(options), lookOf(options), parent)
        , m_itemBuilder(std::move(options.itemBuilder))
        , m_headerBuilder(std::move(options.headerBuilder))
    {
        setUp();
        if (options.itemData) {
            auto itemData = std::move(options.itemData);
            setItemData([itemData](const QVariant &value, int role) {
                const T *item = pagedValue<T>(value);
                return item ? itemData(*item, role) : QVariant();
            });
        }
    }

    // The shown items, in order (a copy).
    [[nodiscard]] QList<T> shownItems() const
    {
        QList<T> items;
        items.reserve(store().count());
        for (const PagedItem &row : store().items()) {
            if (const T *item = pagedValue<T>(row.value))
                items.append(*item);
        }
        return items;
    }
    [[nodiscard]] const T *itemAt(qsizetype row) const { return pagedItem<T>(store(), row); }

protected:
    [[nodiscard]] QWidget *buildItem(qsizetype row) override
    {
        const T *item = itemAt(row);
        return m_itemBuilder && item ? m_itemBuilder(*item) : nullptr;
    }
    [[nodiscard]] QWidget *buildHeader() override { return m_headerBuilder ? m_headerBuilder(shownItems()) : nullptr; }

private:
    static NuvoPagedListLook lookOf(const NuvoPagedListOptions<T> &options)
    {
        return { options.embedded, options.showFailures, options.emptyLabel, options.padding, options.itemDelegate,
            options.footer };
    }

    static std::shared_ptr<PagedStore> storeFor(NuvoPagedListOptions<T> &options)
    {
        if (options.store)
            return options.store;
        auto itemsOf = options.itemsOf ? options.itemsOf : [](const Page &page) { return page.items; };
        auto nextCursorOf = options.nextCursorOf
            ? options.nextCursorOf
            : [](const Page &page) { return page.hasMore ? page.nextCursor : Cursor(); };
        std::function<PagedPage(const Page &)> erase = [itemsOf, nextCursorOf, keyOf = options.keyOf](
                                                           const Page &page) {
            PagedPage erased;
            const QList<T> items = itemsOf(page);
            erased.items.reserve(items.size());
            for (const T &item : items)
                erased.items.append(PagedItem { keyOf(item), QVariant::fromValue(item) });
            erased.nextCursor = nextCursorOf(page);
            return erased;
        };
        auto requestLoader = options.requestLoader;
        if (!requestLoader) {
            requestLoader = [loader = options.loader](const PageRequest &request) { return loader(request.cursor); };
        }
        PagedStore::Options storeOptions;
        storeOptions.load = erasedPagedLoader<Page>(std::move(requestLoader), std::move(erase));
        storeOptions.pageSize = options.pageSize;
        storeOptions.onRefresh = options.onRefresh;
        if (options.changeOf)
            storeOptions.applyChange = pagedChangeApplier<T>(options.changeOf);
        return std::make_shared<PagedStore>(std::move(storeOptions));
    }

    std::function<QWidget *(const T &)> m_itemBuilder;
    std::function<QWidget *(const QList<T> &)> m_headerBuilder;
};
