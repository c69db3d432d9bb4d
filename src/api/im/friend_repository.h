#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

template<typename T> struct CursorPage;
struct FriendSummary;

// Every friend operation of the client. The friend list is read per account through an ETag cache and only while
// the session that asked is still the current one.
class FriendRepository {
public:
    virtual ~FriendRepository() = default;

    // One page (50) of the friend list; cursor and keyword are trimmed, none meaning empty. Every failure is an
    // ApiException; a page that arrives after sign-out or an account switch is never returned.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendSummary>> fetchFriends(
        std::optional<QString> cursor = std::nullopt, std::optional<QString> keyword = std::nullopt)
        = 0;
    // The list as the friends tab reads it (the same ETag road while the display cache is off).
    [[nodiscard]] virtual QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(
        std::optional<QString> cursor = std::nullopt)
        = 0;
};
