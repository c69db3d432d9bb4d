#pragma once

#include "api/notification/notification_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The signed-in user's system notifications, the official announcements and the message center's counts. Every
// failure is the network client's ApiException; the repository adds no message, retry or cache.
class NotificationRepository {
public:
    virtual ~NotificationRepository() = default;

    [[nodiscard]] virtual QCoro::Task<NotificationPage> fetchNotifications(std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<NotificationItem> fetchNotification(qint64 id) = 0;
    // The body holds only what applies: "notification_ids" when not empty, "all" when true, "read_through_cursor"
    // whenever given.
    [[nodiscard]] virtual QCoro::Task<ReadStateResult> markNotificationsRead(
        QList<qint64> notificationIds, bool all, std::optional<QString> readThroughCursor) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<AnnouncementSummary>> fetchAnnouncements(
        std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<AnnouncementDetail> fetchAnnouncement(qint64 id) = 0;
    [[nodiscard]] virtual QCoro::Task<void> markAnnouncementRead(qint64 id) = 0;
    [[nodiscard]] virtual QCoro::Task<MessageCenterSummary> fetchMessageCenterSummary() = 0;
};
