#pragma once

#include "async/cancel_token.h"
#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

struct EntityChange;

// The code base's JSON value (utils/json.h), declared here without the library's body.
using Json = nlohmann::ordered_json;

// What a paged store asks its source for: the cursor (none for the first page), the page size and the
// store's cancel token, to hand on to the HTTP request.
struct PageRequest final {
    std::optional<QString> cursor;
    int limit = 20;
    CancelTokenPtr cancelToken;

    // {"cursor": c, "limit": n} ("cursor" only when there is one): the query of a cursor-paged GET.
    [[nodiscard]] Json queryParameters() const;
};

// One row of a paged store: its de-duplication key and the item itself, held type-erased so the store's
// logic is compiled once for every item type.
struct PagedItem final {
    QString key;
    QVariant value;
    // Set by the store: changes whenever the item does, so a view repaints only rows that changed.
    quint64 revision = 0;

    // A key that a later page no longer lists (a record it shows in a state the list leaves out): no row of its
    // own, and, in a store whose latest record decides (PagedStore::Repeats::LatestDecides), it takes the key's
    // earlier row out.
    [[nodiscard]] static PagedItem withdrawal(QString key) { return PagedItem { std::move(key), QVariant(), 0 }; }
    [[nodiscard]] bool isWithdrawal() const { return !value.isValid(); }
};

// One page as the store keeps it. A next cursor that is none or empty ends the list (an empty one is a page that
// said there was more without a cursor to it).
struct PagedPage final {
    QList<PagedItem> items;
    std::optional<QString> nextCursor;
};

// Which copy of a key that shows up again on a later page (or later on the same page) a paged store keeps.
enum class PagedRepeats {
    FirstCopy, // the first occurrence, in its place
    LatestContent, // the first occurrence's place with the latest occurrence's content
    // The latest occurrence decides: its content in the first occurrence's place, or no row when it is a
    // withdrawal (a key that comes back after one goes at the end, as a new row would).
    LatestDecides,
};

// What applying a change did to one item.
enum class PagedItemChange { Unchanged, Updated, Removed };

// Changes one item in place (or asks for its removal); called for each copy of an item a paged store keeps.
using PagedChangeApplier = std::function<PagedItemChange(QVariant &item, const EntityChange &change)>;
// True when item a goes before item b in a list kept in order.
using PagedOrdering = std::function<bool(const QVariant &a, const QVariant &b)>;
