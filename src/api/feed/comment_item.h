#pragma once

#include "api/feed/feed_author.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// A comment of a post, with the first replies of a root comment. Decoded leniently, except that "replies" must be
// an array when present: anything else throws JsonTypeError, which fails the whole answer.
struct CommentItem final {
    // The values copyWith may change; a value left out keeps the comment's own. repliesNextCursor given as an
    // empty optional clears the cursor, left out it keeps it.
    struct Changes final {
        std::optional<bool> isLiked = std::nullopt;
        std::optional<qint64> likeCount = std::nullopt;
        std::optional<QList<CommentItem>> replies = std::nullopt;
        std::optional<bool> repliesHasMore = std::nullopt;
        std::optional<std::optional<QString>> repliesNextCursor = std::nullopt;
        std::optional<qint64> replyCount = std::nullopt;
    };

    qint64 id = 0;
    FeedAuthor author;
    QString content = QStringLiteral("该评论已删除");
    qint64 likeCount = 0;
    qint64 replyCount = 0;
    bool isLiked = false;
    std::optional<Instant> createdAt;
    // Deleted, or not in the "published" presentation state: shown as a notice instead of its text.
    bool isDeleted = false;
    // "published", "temporarily_hidden", "platform_removed", "author_deleted", or what the server sends.
    std::optional<QString> presentationState;
    // The root comment of a reply; none on a root comment.
    std::optional<qint64> parentId;
    std::optional<qint64> replyToCommentId;
    std::optional<FeedAuthor> replyToAuthor;
    QList<CommentItem> replies;
    std::optional<QString> repliesNextCursor;
    bool repliesHasMore = false;

    [[nodiscard]] static CommentItem fromJson(const Json &json);
    [[nodiscard]] CommentItem copyWith(const Changes &changes) const;

    // Defaulted where the comment is defined: a comparison defaulted here would make GCC compare the replies while
    // it checks whether a comment compares at all (Qt's meta-type asks), before the type is complete.
    friend bool operator==(const CommentItem &, const CommentItem &);
};
