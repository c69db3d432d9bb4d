#pragma once

#include "api/mine/managed_community.h"

#include <QString>

#include <optional>

// The filters and the flags of one managed list; the rows and their paging are the list's store.
struct CreatorCommentsState final {
    bool removing = false;
    // The "已处理" filter.
    bool processed = false;
    // The message of the last failed load.
    std::optional<QString> error;
    // None lists every community.
    std::optional<ManagedCommunity> community;
    // Raised whenever the list starts over in a store of its own (a filter or the account changed).
    quint64 listSerial = 0;

    friend bool operator==(const CreatorCommentsState &, const CreatorCommentsState &) = default;
};

// What a load asks: the next page, or the first one with the filters given (processed none keeps the current
// filter; the community is taken as given, none included, only with changeFilter).
struct CreatorCommentsLoad final {
    bool more = false;
    std::optional<bool> processed;
    std::optional<ManagedCommunity> community;
    bool changeFilter = false;
};
