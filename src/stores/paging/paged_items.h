#pragma once

#include "models/common/cursor_page.h"
#include "stores/paging/paged_store.h"

#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

// The typed side of PagedStore: a few small templates that turn typed pages, keys and change functions
// into the store's type-erased ones, and read a row back as its type.

// What a change function decided for one item.
template<typename T> struct PagedItemEdit final {
    PagedItemChange change = PagedItemChange::Unchanged;
    std::optional<T> value;

    [[nodiscard]] static PagedItemEdit keep() { return {}; }
    [[nodiscard]] static PagedItemEdit update(T next) { return { PagedItemChange::Updated, std::move(next) }; }
    [[nodiscard]] static PagedItemEdit remove() { return { PagedItemChange::Removed, std::nullopt }; }
};

template<typename T> using PagedKeyOf = std::function<QString(const T &)>;
// Reads the item; returns an edit only for the items the change concerns (most return keep()).
template<typename T> using PagedChangeOf = std::function<PagedItemEdit<T>(const T &, const EntityChange &)>;

// The item, or null when the value holds another type; valid while the value is. Refused for a temporary (a
// delegate's index.data(ItemRole)), whose item dies at the end of the statement: read a row of a view with
// PagedListModel::itemOf<T>.
template<typename T> [[nodiscard]] const T *pagedValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<T>() ? static_cast<const T *>(value.constData()) : nullptr;
}
template<typename T> const T *pagedValue(QVariant &&value) = delete;

template<typename T> [[nodiscard]] const T *pagedItem(const PagedStore &store, qsizetype row)
{
    return pagedValue<T>(store.at(row).value);
}

// The items of the store's rows that hold a T, in row order (a snapshot for a holder that publishes them).
template<typename T> [[nodiscard]] QList<T> pagedItems(const PagedStore &store)
{
    QList<T> items;
    items.reserve(store.count());
    for (const PagedItem &row : store.items()) {
        if (const T *item = pagedValue<T>(row.value))
            items.append(*item);
    }
    return items;
}

// A typed page as the store keeps it. Without hasMore the next cursor is dropped: the list ends there; with it and
// no cursor the next cursor is empty (a stuck cursor, see PagedStore::StuckCursor).
template<typename T> [[nodiscard]] PagedPage pagedPageOf(const CursorPage<T> &page, const PagedKeyOf<T> &keyOf)
{
    PagedPage erased;
    erased.items.reserve(page.items.size());
    for (const T &item : page.items)
        erased.items.append(PagedItem { keyOf(item), QVariant::fromValue(item) });
    if (page.hasMore)
        erased.nextCursor = page.nextCursor.value_or(QString());
    return erased;
}

template<typename T> [[nodiscard]] PagedStore::ChangeApplier pagedChangeApplier(PagedChangeOf<T> changeOf)
{
    return [changeOf = std::move(changeOf)](QVariant &value, const EntityChange &change) {
        const T *item = pagedValue<T>(value);
        if (!item)
            return PagedItemChange::Unchanged;
        PagedItemEdit<T> edit = changeOf(*item, change);
        if (edit.change == PagedItemChange::Updated && edit.value)
            value = QVariant::fromValue(std::move(*edit.value));
        return edit.change;
    };
}

// The store's ordering over a typed one; an item of another type goes last.
template<typename T> [[nodiscard]] PagedStore::Ordering pagedOrdering(std::function<bool(const T &, const T &)> before)
{
    return [before = std::move(before)](const QVariant &a, const QVariant &b) {
        const T *first = pagedValue<T>(a);
        const T *second = pagedValue<T>(b);
        if (!first || !second)
            return first != nullptr;
        return before(*first, *second);
    };
}

// Puts a typed item in the store's rows at the place `before` gives it (see PagedStore::insertSorted).
template<typename T>
void pagedInsertSorted(PagedStore &store, const T &item, const PagedKeyOf<T> &keyOf, std::function<bool(const T &, const T &)> before)
{
    store.insertSorted(PagedItem { keyOf(item), QVariant::fromValue(item) }, pagedOrdering<T>(std::move(before)));
}

namespace pageddetail {
template<typename Page>
QCoro::Task<PagedPage> erasedPage(QCoro::Task<Page> typed, std::function<PagedPage(const Page &)> erase)
{
    const Page page = co_await std::move(typed);
    co_return erase(page);
}
} // namespace pageddetail

// A store loader over a typed one: `load` fetches a page of any shape, `erase` turns it into the store's.
template<typename Page>
[[nodiscard]] PagedStore::Loader erasedPagedLoader(
    std::function<QCoro::Task<Page>(const PageRequest &)> load, std::function<PagedPage(const Page &)> erase)
{
    return [load = std::move(load), erase = std::move(erase)](PageRequest request) {
        QCoro::Task<Page> typed = load(request);
        return pageddetail::erasedPage<Page>(std::move(typed), erase);
    };
}

// The same for a cursor page (a repository method taking the request).
template<typename T>
[[nodiscard]] PagedStore::Loader pagedLoader(
    std::function<QCoro::Task<CursorPage<T>>(const PageRequest &)> load, PagedKeyOf<T> keyOf)
{
    std::function<PagedPage(const CursorPage<T> &)> erase
        = [keyOf = std::move(keyOf)](const CursorPage<T> &page) { return pagedPageOf<T>(page, keyOf); };
    return erasedPagedLoader<CursorPage<T>>(std::move(load), std::move(erase));
}
