/*
 * Serves notifications, announcements and the message center summary over HTTP. Each call builds
 * one request, awaits it and returns a typed result; replies must carry an object, except for
 * markAnnouncementRead, which ignores the content. The instance keeps no paging or read state, so
 * cursors and ids come from the caller each time.
 */
#include "api/notification/network_notification_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kNotificationsPath("/me/notifications");
constexpr QLatin1StringView kAnnouncementsPath("/announcements");

// Builds the query for the list calls and for the single notification. A parameter that does not
// apply is left out, so an empty cursor sends the same request as no cursor, and caseDetails false
// sends no flag at all.
NetworkRequestArgs notificationCursorArgs(const std::optional<QString> &cursor, bool caseDetails)
{
    NetworkRequestArgs args;
    if (caseDetails)
        args.queryParameters["community_case_details"] = true;
    if (cursor && !cursor->isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    return args;
}

} // namespace

NetworkNotificationRepository::NetworkNotificationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<NotificationPage> NetworkNotificationRepository::fetchNotifications(std::optional<QString> cursor)
{
    auto request = m_client->get<NotificationPage>(kNotificationsPath,
        [](const Json &data) { return NotificationPage::fromJson(ApiDecoders::object(data)); },
        notificationCursorArgs(cursor, true));
    co_return co_await std::move(request);
}

QCoro::Task<NotificationItem> NetworkNotificationRepository::fetchNotification(qint64 id)
{
    // There is no cursor for a single item; the helper is used here for the case details flag, so
    // the item is requested with the same flag as the list.
    auto request = m_client->get<NotificationItem>(kNotificationsPath + QLatin1Char('/') + QString::number(id),
        [](const Json &data) { return NotificationItem::fromJson(ApiDecoders::object(data)); },
        notificationCursorArgs(std::nullopt, true));
    co_return co_await std::move(request);
}

QCoro::Task<ReadStateResult> NetworkNotificationRepository::markNotificationsRead(
    QList<qint64> notificationIds, bool all, std::optional<QString> readThroughCursor)
{
    auto request = m_client->patch<ReadStateResult>(QStringLiteral("/me/notifications/read-state"),
        RequestBody(readStateBody(notificationIds, all, readThroughCursor)),
        [](const Json &data) { return ReadStateResult::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<AnnouncementSummary>> NetworkNotificationRepository::fetchAnnouncements(
    std::optional<QString> cursor)
{
    // Announcements share the cursor handling but are requested without the case details flag.
    auto request = m_client->get<CursorPage<AnnouncementSummary>>(kAnnouncementsPath,
        [](const Json &data) { return announcementPageFromJson(ApiDecoders::object(data)); },
        notificationCursorArgs(cursor, false));
    co_return co_await std::move(request);
}

QCoro::Task<AnnouncementDetail> NetworkNotificationRepository::fetchAnnouncement(qint64 id)
{
    auto request = m_client->get<AnnouncementDetail>(kAnnouncementsPath + QLatin1Char('/') + QString::number(id),
        [](const Json &data) { return AnnouncementDetail::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkNotificationRepository::markAnnouncementRead(qint64 id)
{
    // The decoder accepts whatever data arrives, since there is nothing to return. The await is
    // still needed: it makes the task finish after the request and lets a failure reach the
    // caller.
    auto request = m_client->put<bool>(kAnnouncementsPath + QLatin1Char('/') + QString::number(id)
            + QStringLiteral("/read"),
        [](const Json &) { return true; });
    (void)co_await std::move(request);
}

QCoro::Task<MessageCenterSummary> NetworkNotificationRepository::fetchMessageCenterSummary()
{
    auto request = m_client->get<MessageCenterSummary>(QStringLiteral("/message-center/summary"),
        [](const Json &data) { return MessageCenterSummary::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}

// The three selectors are independent and are sent in whatever combination is given; nothing here
// makes them exclude each other. Ids 3 and 5 with all false and no cursor give
// {"notification_ids":[3,5]}.
Json NetworkNotificationRepository::readStateBody(
    const QList<qint64> &notificationIds, bool all, const std::optional<QString> &readThroughCursor)
{
    Json body = Json::object();
    // An empty list is left out of the body and not sent as [].
    if (!notificationIds.isEmpty()) {
        Json ids = Json::array();
        for (const qint64 id : notificationIds)
            ids.push_back(id);
        body["notification_ids"] = std::move(ids);
    }
    if (all)
        body["all"] = true;
    // Unlike the query cursor above, this one is tested for presence alone, so an empty string
    // that was passed in is still sent.
    if (readThroughCursor)
        body["read_through_cursor"] = JsonRead::toStd(*readThroughCursor);
    return body;
}
