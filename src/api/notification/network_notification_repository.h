/*
 * Declares the HTTP implementation of the notification repository, whose coroutine calls share one
 * client and hold no other state.
 */
#pragma once

#include "api/notification/notification_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

class NetworkNotificationRepository final : public NotificationRepository {
public:
    explicit NetworkNotificationRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<NotificationPage> fetchNotifications(std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<NotificationItem> fetchNotification(qint64 id) override;
    /* The arguments are passed on as given through readStateBody. */
    [[nodiscard]] QCoro::Task<ReadStateResult> markNotificationsRead(
        QList<qint64> notificationIds, bool all, std::optional<QString> readThroughCursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<AnnouncementSummary>> fetchAnnouncements(
        std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<AnnouncementDetail> fetchAnnouncement(qint64 id) override;
    [[nodiscard]] QCoro::Task<void> markAnnouncementRead(qint64 id) override;
    [[nodiscard]] QCoro::Task<MessageCenterSummary> fetchMessageCenterSummary() override;

    /* Static and free of any request, so the body can be built and checked without a client. With
       no ids, all false and no cursor the result is an empty object, not null. */
    [[nodiscard]] static Json readStateBody(
        const QList<qint64> &notificationIds, bool all, const std::optional<QString> &readThroughCursor);

private:
    std::shared_ptr<NetworkClient> m_client;
};
