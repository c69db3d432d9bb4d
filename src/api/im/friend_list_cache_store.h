#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

// One page request of the friend list, as the cache tells pages apart.
struct FriendListCacheRequest final {
    qint64 accountId = 0;
    QString keyword;
    QString cursor;
    int limit = 50;

    // The compact JSON {"account_id", "keyword", "cursor", "limit"}, in that order.
    [[nodiscard]] QString signature() const;
};

// The last page data the server sent for a request, with its ETag.
struct FriendListCacheEntry final {
    Json data = Json::object();
    std::optional<QString> etag;

    friend bool operator==(const FriendListCacheEntry &, const FriendListCacheEntry &) = default;
};

// Per-account pages of the friend list kept to answer a 304. Failures reach the caller, who may ignore them.
class FriendListCacheStore {
public:
    virtual ~FriendListCacheStore() = default;

    // The valid entry, or none; an invalid entry is removed first.
    [[nodiscard]] virtual QCoro::Task<std::optional<FriendListCacheEntry>> read(FriendListCacheRequest request) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(FriendListCacheRequest request, FriendListCacheEntry entry) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(FriendListCacheRequest request) = 0;
    // Every entry of the account and its index.
    [[nodiscard]] virtual QCoro::Task<void> clearAccount(qint64 accountId) = 0;
};
