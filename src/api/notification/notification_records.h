#pragma once

#include "models/common/cursor_page.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The records of the notification center, the announcements and the message center's badge counts. All are
// decoded leniently from an envelope's data object: a missing or malformed field takes its default, nothing fails.

// One system notification of the signed-in account.
struct NotificationItem final {
    qint64 id = 0;
    QString type = QStringLiteral("system");
    QString title = QStringLiteral("通知");
    QString summary;
    std::optional<QString> targetType;
    std::optional<qint64> targetId;
    bool isRead = false;
    std::optional<Instant> createdAt;
    std::optional<QString> eventType;
    std::optional<Instant> occurredAt;
    std::optional<qint64> contextPostId;
    std::optional<qint64> contextRootCommentId;
    std::optional<qint64> contextCommentId;
    std::optional<qint64> contextReplyToCommentId;
    std::optional<QString> actorName;

    [[nodiscard]] static NotificationItem fromJson(const Json &object);
    // The same notice marked read.
    [[nodiscard]] NotificationItem copyWith() const;
    // The time a notice is shown with: when it happened, else when it was created.
    [[nodiscard]] std::optional<Instant> shownTime() const { return occurredAt ? occurredAt : createdAt; }

    friend bool operator==(const NotificationItem &, const NotificationItem &) = default;
};

struct NotificationPage final {
    QList<NotificationItem> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    qint64 unreadCount = 0;
    // The cursor up to which "mark all read" applies.
    std::optional<QString> readThroughCursor;

    [[nodiscard]] static NotificationPage fromJson(const Json &object);
};

struct ReadStateResult final {
    qint64 markedCount = 0;
    qint64 unreadCount = 0;

    [[nodiscard]] static ReadStateResult fromJson(const Json &object);
};

// The four badge counts of the message center.
struct MessageCenterSummary final {
    qint64 systemMessageUnreadCount = 0;
    qint64 announcementUnreadCount = 0;
    qint64 incomingFriendRequestCount = 0;
    qint64 groupNotificationCount = 0;

    [[nodiscard]] static MessageCenterSummary fromJson(const Json &object);
    [[nodiscard]] MessageCenterSummary copyWith(std::optional<qint64> systemMessageUnreadCount,
        std::optional<qint64> announcementUnreadCount = std::nullopt) const;
    [[nodiscard]] qint64 total() const
    {
        return systemMessageUnreadCount + announcementUnreadCount + incomingFriendRequestCount + groupNotificationCount;
    }

    friend bool operator==(const MessageCenterSummary &, const MessageCenterSummary &) = default;
};

// One row of the announcement list.
struct AnnouncementSummary final {
    qint64 id = 0;
    QString title = QStringLiteral("官方公告");
    QString summary;
    QString coverUrl;
    bool isRead = false;
    QString announcementType = QStringLiteral("platform");

    [[nodiscard]] static AnnouncementSummary fromJson(const Json &object);
};

// One announcement opened in full; the caller knows the id it asked for.
struct AnnouncementDetail final {
    QString title = QStringLiteral("官方公告");
    QString summary;
    QString content;
    QString coverUrl;
    bool isRead = false;
    std::optional<Instant> publishedAt;
    QString announcementType = QStringLiteral("platform");
    QString lifecycleState = QStringLiteral("active");
    bool isAvailable = true;

    [[nodiscard]] static AnnouncementDetail fromJson(const Json &object);
};

[[nodiscard]] CursorPage<AnnouncementSummary> announcementPageFromJson(const Json &object);
