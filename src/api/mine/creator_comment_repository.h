#pragma once

#include "models/common/cursor_page.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct ManagedComment;
struct ManagedCommunity;

// The content of the communities a creator manages, as the creator or as a manager acting for one (creatorId
// given): the communities in scope, one list of posts or comments, and their removal. A removal with the reason
// "author_delete" is the author deleting their own content; every other reason hides the content at once and
// hands it to the platform for review. Failures are the network client's ApiException (and the decoders'
// format errors).
class CreatorCommentRepository {
public:
    static constexpr const char *kAuthorDelete = "author_delete";

    virtual ~CreatorCommentRepository() = default;

    [[nodiscard]] virtual QCoro::Task<CursorPage<ManagedCommunity>> communities(
        std::optional<qint64> creatorId, std::optional<QString> cursor)
        = 0;
    // status is "all" or "processed"; a community of none lists every community in scope.
    [[nodiscard]] virtual QCoro::Task<CursorPage<ManagedComment>> fetch(std::optional<qint64> communityId,
        std::optional<qint64> creatorId, std::optional<QString> cursor, QString status)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(
        ManagedComment item, QString reasonCode, std::optional<QString> note, QString idempotencyKey)
        = 0;

protected:
    CreatorCommentRepository() = default;
};
