#pragma once

#include "models/common/cursor_page.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

struct BookmarkGroupCommand;
struct BookmarkGroupOperation;
struct BookmarkGroupsSnapshot;
struct BookmarkRelation;
struct FeedPost;
struct UnavailableBookmark;

// The one road to the account's bookmark groups at the service: read the groups, send a group command, read a
// command's outcome back, read or remove one post's bookmark. Each call is one request, with no retries and no
// caching; every failure is an ApiException (a reply that breaks the strict record rules is its invalidResponse).
class BookmarkGroupRepository {
public:
    virtual ~BookmarkGroupRepository() = default;

    [[nodiscard]] virtual QCoro::Task<BookmarkGroupsSnapshot> listGroups() = 0;
    [[nodiscard]] virtual QCoro::Task<BookmarkGroupOperation> execute(BookmarkGroupCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<BookmarkGroupOperation> readOperation(QString operationId) = 0;
    // One page of the bookmarks of a group: "all" lists every bookmark, "ungrouped" those in no group; the first
    // page has no cursor.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> listBookmarks(
        std::optional<QString> cursor, QString groupId) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<UnavailableBookmark>> listUnavailable(
        std::optional<QString> cursor, QString groupId) = 0;
    [[nodiscard]] virtual QCoro::Task<BookmarkRelation> readBookmark(QString postId) = 0;
    // True when the post is no longer bookmarked.
    [[nodiscard]] virtual QCoro::Task<bool> unfavorite(QString postId) = 0;

protected:
    BookmarkGroupRepository() = default;
};
