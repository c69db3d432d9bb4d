/*
 * Finds the route path of a notice by trying rules in a fixed order; the first one that applies
 * decides. A membership notice about a user ends without a path, then the event type is tried,
 * then the post with its comment, and last the target type with its id. The order matters because
 * one notice can fit several rules.
 */
#include "viewmodels/messages/notification_destination.h"

#include "api/notification/notification_records.h"
#include "constants/routes/app_routes.h"

namespace {

// A notice without an event type matches no name; the comparison is exact, including case.
bool eventIs(const NotificationItem &item, QLatin1String name)
{
    return item.eventType && *item.eventType == name;
}

// Event types that lead to one fixed screen whatever the notice is about; tried before the target.
std::optional<QString> eventDestination(const NotificationItem &item)
{
    if (eventIs(item, QLatin1String("security.provider.bound")) || eventIs(item, QLatin1String("security.new_device.login"))
        || eventIs(item, QLatin1String("security.password.changed")))
        return QStringLiteral("/mine/security");
    if (eventIs(item, QLatin1String("membership.support.updated")))
        return QStringLiteral("/membership/support");
    if (eventIs(item, QLatin1String("membership.refund.changed")) || eventIs(item, QLatin1String("membership.entitlement.changed")))
        return QStringLiteral("/membership/orders");
    if (eventIs(item, QLatin1String("membership.entitlement.received")) || eventIs(item, QLatin1String("membership.expired")))
        return QStringLiteral("/membership");
    // None here only means that no fixed screen applies; resolveNotificationDestination() then
    // goes on to the comment and the target.
    return std::nullopt;
}

// Expects an id above 0, which resolveNotificationDestination() checks. A target type not listed
// here gives none.
std::optional<QString> targetDestination(const QString &targetType, qint64 targetId)
{
    const QString id = QString::number(targetId);
    if (targetType == QLatin1String("companion_booking"))
        return AppRoutes::companionBookingPath(id);
    // This type and the next two lead to the same path for every id, so the id is left out.
    if (targetType == QLatin1String("companion_replacement"))
        return QStringLiteral("/companion/replacements");
    if (targetType == QLatin1String("companion_delegate"))
        return QStringLiteral("/companion/delegates");
    if (targetType == QLatin1String("creator_manager_invitation"))
        return QStringLiteral("/mine/creator-managers");
    // Target id 42 gives "/mine/reports/42".
    if (targetType == QLatin1String("report"))
        return QStringLiteral("/mine/reports/") + id;
    if (targetType == QLatin1String("community_moderation_case"))
        return QStringLiteral("/mine/content-dispositions/") + id;
    if (targetType == QLatin1String("post"))
        return AppRoutes::postDetailPath(targetId);
    if (targetType == QLatin1String("community"))
        return AppRoutes::communityDetailPath(targetId);
    if (targetType == QLatin1String("announcement"))
        return AppRoutes::announcementDetailPath(targetId);
    if (targetType == QLatin1String("activity"))
        return AppRoutes::activityDetailPath(targetId);
    if (targetType == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(targetId);
    if (targetType == QLatin1String("user"))
        return AppRoutes::publicUserProfilePath(targetId);
    return std::nullopt;
}

} // namespace

std::optional<QString> resolveNotificationDestination(const NotificationItem &item)
{
    // A membership notice about a user account has no screen of its own: its details say it all.
    if (item.eventType && item.eventType->startsWith(QLatin1String("membership.")) && item.targetType
        && *item.targetType == QLatin1String("user"))
        return std::nullopt;
    // "membership.expired" with the target type "user" has already ended above without a path; the
    // same event without a target gives "/membership" here.
    if (std::optional<QString> fixed = eventDestination(item))
        return fixed;
    // A comment notice opens the post at that comment.
    if (item.contextPostId.value_or(0) > 0 && item.contextCommentId.value_or(0) > 0)
        return AppRoutes::postDetailContextPath(*item.contextPostId, *item.contextCommentId);
    // A missing, zero or negative id counts as no target. Past this test both optionals hold a
    // value, as the dereferences below need.
    if (item.targetId.value_or(0) <= 0 || !item.targetType)
        return std::nullopt;
    return targetDestination(*item.targetType, *item.targetId);
}
