/*
 * Turns the type or event name of a notification into the glyph kind, colours and label it is
 * shown with. The mapping is a static table of rows, and the lookup walks it in order until a row
 * lists the normalised name. A name found nowhere falls through to a fixed neutral look, so
 * callers get a filled-in visual either way. The mark-all-read look is built apart from the table
 * and cannot be reached by name.
 */
#include "components/notification/local_notification_visual.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace {

// One look and the names that lead to it. Colours are 0xAARRGGBB values, so the leading FF makes
// them opaque, and the label points to a UTF-16 literal that lives as long as the program.
struct NotificationVisualRow {
    LocalNotificationIconKind kind;
    QRgb background;
    QRgb foreground;
    const char16_t *label;
    QStringList names;
};

// The palette of the notification kinds; the first row naming a type wins.
const std::vector<NotificationVisualRow> &notificationVisualRows()
{
    using K = LocalNotificationIconKind;
    // Built on the first call and shared afterwards. Names must be written in lower case, because
    // the lookup lowers its input and then compares case-sensitively. A kind may appear in several
    // rows with different labels, as chatGroup does.
    static const std::vector<NotificationVisualRow> rows = {
        {K::announcement, 0xFFF3EBD0, 0xFFA76D00, u"系统通知",
            {"announcement", "platform", "system", "announcement.platform.published"}},
        {K::activity, 0xFFF2E1EC, 0xFFA62E6B, u"活动通知",
            {"activity", "activity.published", "activity.starting_soon", "activity.ending_soon",
                "activity.schedule_changed", "activity.canceled", "announcement.activity.published"}},
        {K::comment, 0xFFE3EEF5, 0xFF17678F, u"评论通知",
            {"comment", "reply", "post.comment.created", "comment.reply.created"}},
        {K::like, 0xFFF2DEDC, 0xFFA32D2A, u"点赞通知", {"like", "post.like.created", "comment.like.created"}},
        {K::follow, 0xFFE1EDF2, 0xFF116A91, u"关注通知",
            {"follow", "creator.follow.created", "creator.post.published"}},
        {K::security, 0xFFE6EBED, 0xFF425A64, u"安全通知",
            {"security", "audit", "security.new_device.login", "security.password.changed",
                "security.provider.bound"}},
        {K::moderation, 0xFFE7EEE8, 0xFF1E5E44, u"审核通知",
            {"moderation", "review", "moderation.creator_application.approved",
                "moderation.creator_application.rejected", "moderation.report.accepted", "moderation.report.rejected",
                "moderation.penalty.applied", "moderation.penalty.lifted", "moderation.content.disposed.offline",
                "moderation.content.disposed.delete", "moderation.content.disposed.restore",
                "moderation.content.disposed.reject", "moderation.content.disposed.disable"}},
        {K::chatGroup, 0xFFE6EEE9, 0xFF1E5E44, u"群组通知", {"chat_group"}},
        {K::chatGroup, 0xFFE9F1EC, 0xFF1E5E44, u"社区通知", {"community.post.published"}},
        {K::interaction, 0xFFF2DEDC, 0xFFA32D2A, u"互动通知", {"interaction"}},
        {K::chatGroup, 0xFFE8F2ED, 0xFF1E5E44, u"社区管理通知",
            {"creator.manager.invited", "creator.manager.accepted", "creator.manager.declined",
                "creator.manager.removed", "creator.manager.exited"}},
        {K::moderation, 0xFFE8F2ED, 0xFF1E5E44, u"处理进展通知",
            {"community.moderation.pending", "community.moderation.result", "feedback.decided"}},
        {K::comment, 0xFFE8F2ED, 0xFF2C8FA3, u"会员售后通知", {"membership.support.updated"}},
        {K::membership, 0xFFE8F2ED, 0xFF1E5E44, u"权益与等级通知",
            {"creator.level.changed", "membership.entitlement.received", "membership.refund.changed",
                "membership.entitlement.changed", "membership.expired"}},
    };
    return rows;
}

} // namespace

LocalNotificationVisual LocalNotificationVisual::fromType(const QString &typeOrEvent)
{
    const QString name = typeOrEvent.trimmed().toLower();
    for (const NotificationVisualRow &row : notificationVisualRows()) {
        // Whole names are compared, not prefixes: " Reply " becomes "reply" and gets the comment
        // row, while "activity.other" matches nothing and ends in the generic look below.
        if (row.names.contains(name))
            return {row.kind, QColor::fromRgba(row.background), QColor::fromRgba(row.foreground),
                QString::fromUtf16(row.label)};
    }
    return {LocalNotificationIconKind::generic, QColor::fromRgba(0xFFE9EDEB), QColor::fromRgba(0xFF53615B),
        QStringLiteral("通用通知")};
}

LocalNotificationVisual LocalNotificationVisual::readAll()
{
    // The background is fully transparent, so a badge filled with it leaves only the green glyph
    // visible.
    return {LocalNotificationIconKind::readAll, QColor(Qt::transparent), QColor::fromRgba(0xFF1E5E44),
        QStringLiteral("一键已读")};
}
