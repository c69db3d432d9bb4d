#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QMetaType>
#include <QString>

#include <optional>

// One post or comment left by someone in a community the creator manages; the same record serves the managed
// posts and the managed comments. Once processed it carries who removed it, when and why.
struct ManagedComment final {
    QString targetType = QStringLiteral("comment");
    qint64 id = 0;
    // The post itself for a post, the post commented on for a comment.
    qint64 postId = 0;
    qint64 communityId = 0;
    std::optional<qint64> userId;
    QString authorName = QStringLiteral("CoBo 用户");
    QString communityName = QStringLiteral("社区");
    QString postTitle = QStringLiteral("来源帖子");
    QString actorName = QStringLiteral("管理员");
    std::optional<QString> content;
    std::optional<QString> replyContent;
    std::optional<QString> deleteReasonCode;
    std::optional<QString> deleteReasonNote;
    bool deleted = false;
    std::optional<Instant> createdAt;
    std::optional<Instant> deletedAt;

    [[nodiscard]] bool isPost() const { return targetType == QStringLiteral("post"); }

    // Texts are the values' text forms with the defaults above for absent ones; "id", "post_id" and
    // "community_id" must parse as integers, or the whole record fails with JsonFormatError.
    [[nodiscard]] static ManagedComment fromJson(const Json &json);

    friend bool operator==(const ManagedComment &, const ManagedComment &) = default;
};
Q_DECLARE_METATYPE(ManagedComment)
