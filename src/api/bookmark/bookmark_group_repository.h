#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

struct BookmarkGroupCommand;
struct BookmarkGroupOperation;
struct BookmarkGroupsSnapshot;
struct BookmarkRelation;

// The one road to the account's bookmark groups at the service: read the groups, send a group command, read a
// command's outcome back, read or remove one post's bookmark. Each call is one request, with no retries and no
// caching; every failure is an ApiException (a reply that breaks the strict record rules is its invalidResponse).
class BookmarkGroupRepository {
public:
    virtual ~BookmarkGroupRepository() = default;

    [[nodiscard]] virtual QCoro::Task<BookmarkGroupsSnapshot> listGroups() = 0;
    [[nodiscard]] virtual QCoro::Task<BookmarkGroupOperation> execute(BookmarkGroupCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<BookmarkGroupOperation> readOperation(QString operationId) = 0;
    [[nodiscard]] virtual QCoro::Task<BookmarkRelation> readBookmark(QString postId) = 0;
    // True when the post is no longer bookmarked.
    [[nodiscard]] virtual QCoro::Task<bool> unfavorite(QString postId) = 0;

protected:
    BookmarkGroupRepository() = default;
};
