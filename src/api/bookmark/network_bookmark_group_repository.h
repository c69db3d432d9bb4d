#pragma once

#include "api/bookmark/bookmark_group_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// Bookmark groups over the one network client. Ids inside a path are percent-encoded as one segment. No request
// carries an Idempotency-Key or If-Match: a command's "operation_id" and "expected_revision" do that work.
class NetworkBookmarkGroupRepository final : public BookmarkGroupRepository {
public:
    explicit NetworkBookmarkGroupRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<BookmarkGroupsSnapshot> listGroups() override;
    [[nodiscard]] QCoro::Task<BookmarkGroupOperation> execute(BookmarkGroupCommand command) override;
    [[nodiscard]] QCoro::Task<BookmarkGroupOperation> readOperation(QString operationId) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> listBookmarks(
        std::optional<QString> cursor, QString groupId) override;
    [[nodiscard]] QCoro::Task<CursorPage<UnavailableBookmark>> listUnavailable(
        std::optional<QString> cursor, QString groupId) override;
    [[nodiscard]] QCoro::Task<BookmarkRelation> readBookmark(QString postId) override;

    static constexpr int kPageLimit = 20;
    // "limit", then "group_id" unless the group is "all", then "cursor" when there is one.
    [[nodiscard]] static Json listQuery(const std::optional<QString> &cursor, const QString &groupId);
    [[nodiscard]] QCoro::Task<bool> unfavorite(QString postId) override;

    // A text as one path segment, percent-encoded as a URI component.
    [[nodiscard]] static QString pathSegment(const QString &id);

private:
    std::shared_ptr<NetworkClient> m_client;
};
