/*
 * Derives from a notice's event type how its outcome is shown: a status label, a colour, and the
 * phrases to emphasise in its text. A static hash holds these per event, and forItem copies the
 * matching entry into a presentation. The badge look and the text runs both build on forItem, so
 * an event added to the hash changes the chip, the badge colours and the emphasis together. Events
 * without an entry keep the look of their kind and get no status phrases.
 */
#include "components/notification/notification_presentation.h"

#include "api/notification/notification_records.h"

#include <QHash>

namespace {

constexpr QRgb kNoticeGreen = 0xFF1E5E44;
constexpr QRgb kNoticeAmber = 0xFFD97706;
constexpr QRgb kNoticeRed = 0xFFEF4444;
constexpr QRgb kNoticeTeal = 0xFF2C8FA3;
constexpr QRgb kNoticeGrey = 0xFF6C726E;
constexpr QRgb kNoticeDarkText = 0xFF1C1F1B;

struct NoticeStatusRow {
    const char16_t *label;
    QRgb color;
    // Phrases searched for in the notice's text. They may differ from the label, as 已下架 is paired
    // with 已下线, and an empty list adds no emphasis.
    QStringList highlights;
};

const QHash<QString, NoticeStatusRow> &noticeStatusRows()
{
    // Filled once by the lambda on the first call, then only read.
    static const QHash<QString, NoticeStatusRow> rows = [] {
        QHash<QString, NoticeStatusRow> table;
        const auto add = [&table](QStringList events, NoticeStatusRow row) {
            // Each event gets its own copy of the row. A repeated event would overwrite the
            // earlier entry, unlike the visual table, where the first row wins.
            for (const QString &event : events)
                table.insert(event, row);
        };
        add({"moderation.creator_application.approved"}, {u"已通过", kNoticeGreen, {"已通过"}});
        add({"moderation.creator_application.rejected"}, {u"未通过", kNoticeAmber, {"未通过"}});
        add({"moderation.report.accepted"}, {u"已处理", kNoticeGreen, {"已处理"}});
        add({"moderation.report.rejected"}, {u"未采纳", kNoticeAmber, {"未被采纳"}});
        add({"moderation.content.disposed.restore"}, {u"已恢复", kNoticeGreen, {"已恢复"}});
        add({"moderation.penalty.lifted"}, {u"已解除", kNoticeGreen, {"已解除"}});
        add({"moderation.content.disposed.offline"}, {u"已下架", kNoticeRed, {"已下线"}});
        add({"moderation.content.disposed.delete"}, {u"已删除", kNoticeRed, {"已被删除"}});
        add({"moderation.content.disposed.reject"}, {u"未通过", kNoticeRed, {"未通过"}});
        add({"moderation.content.disposed.disable"}, {u"已停用", kNoticeRed, {"已被停用"}});
        add({"moderation.penalty.applied"}, {u"账号受限", kNoticeRed, {}});
        add({"security.new_device.login", "security.password.changed", "security.provider.bound"},
            {u"安全提醒", kNoticeAmber, {"非本人", "密码已修改"}});
        add({"creator.manager.invited"}, {u"管理邀请", kNoticeTeal, {}});
        add({"creator.manager.accepted"}, {u"已接受", kNoticeGreen, {"已接受"}});
        add({"creator.manager.declined"}, {u"已拒绝", kNoticeGrey, {"已拒绝"}});
        add({"creator.manager.removed"}, {u"已移除", kNoticeAmber, {"已移除"}});
        add({"creator.manager.exited"}, {u"已退出", kNoticeGrey, {"已退出"}});
        add({"community.moderation.pending"}, {u"待处理", kNoticeAmber, {"待处理"}});
        add({"community.moderation.result"}, {u"复核结果", kNoticeTeal, {}});
        add({"feedback.decided"}, {u"处理结果", kNoticeTeal, {"已完成处理", "已结束处理"}});
        add({"membership.support.updated"}, {u"售后进展", kNoticeTeal, {}});
        add({"creator.level.changed"}, {u"等级调整", kNoticeTeal, {}});
        add({"membership.entitlement.received"}, {u"权益到账", kNoticeGreen, {"已到账"}});
        add({"membership.refund.changed"}, {u"退款进展", kNoticeTeal, {}});
        add({"membership.entitlement.changed"}, {u"权益变化", kNoticeAmber, {}});
        add({"membership.expired"}, {u"已到期", kNoticeAmber, {"已到期"}});
        add({"activity.schedule_changed"}, {u"时间变更", kNoticeAmber, {}});
        add({"activity.canceled"}, {u"已取消", kNoticeAmber, {}});
        add({"activity.starting_soon", "activity.ending_soon"}, {u"活动提醒", kNoticeAmber, {}});
        return table;
    }();
    return rows;
}

} // namespace

NotificationPresentation NotificationPresentation::forItem(const NotificationItem &item)
{
    NotificationPresentation presentation;
    presentation.statusColor = QColor::fromRgba(kNoticeGrey);
    // The plain type is not looked up instead. The label stays unset, which is how callers
    // recognise a notice without a status.
    if (!item.eventType)
        return presentation;
    const auto row = noticeStatusRows().constFind(*item.eventType);
    if (row == noticeStatusRows().constEnd())
        return presentation;
    presentation.statusLabel = QString::fromUtf16(row->label);
    presentation.statusColor = QColor::fromRgba(row->color);
    presentation.highlights = row->highlights;
    return presentation;
}

LocalNotificationVisual NotificationPresentation::visualFor(const NotificationItem &item)
{
    LocalNotificationVisual visual = LocalNotificationVisual::fromType(item.eventType.value_or(item.type));
    const NotificationPresentation presentation = forItem(item);
    // The label is tested rather than the colour, because grey is both the fallback and the colour
    // of real statuses such as 已拒绝.
    if (!presentation.statusLabel)
        return visual;
    visual.foreground = presentation.statusColor;
    QColor tint = presentation.statusColor;
    // The glyph takes the full status colour and the badge the same colour at 10 percent opacity.
    // An expired membership thus keeps its membership glyph and label but turns amber.
    tint.setAlphaF(0.10f);
    visual.background = tint;
    return visual;
}

QList<NotificationTextRun> NotificationPresentation::textRuns(const NotificationItem &item)
{
    QStringList phrases = forItem(item).highlights;
    if (item.actorName) {
        const QString actor = item.actorName->trimmed();
        // The actor comes after the status phrases, so a status phrase found at the same place
        // with the same length is preferred. A blank name is left out.
        if (!actor.isEmpty())
            phrases.append(actor);
    }
    return textRuns(item.summary, phrases);
}

QList<NotificationTextRun> NotificationPresentation::textRuns(const QString &text, const QStringList &phrases)
{
    // The runs cover the text without gaps or overlaps, so joining them gives the text back
    // unchanged. An empty text gives no runs.
    QList<NotificationTextRun> runs;
    qsizetype position = 0;
    while (position < text.size()) {
        // Each round picks one match at or after position. With the text "abcabd" and the phrases
        // "ab" and "abc", both match at 0 and the longer "abc" wins; the next round finds "ab" at
        // 3, and the final "d" becomes a plain run.
        qsizetype best = -1;
        qsizetype bestLength = 0;
        for (const QString &phrase : phrases) {
            // An empty phrase would match at position with length 0, so position would not advance
            // and the loop would never end.
            if (phrase.isEmpty())
                continue;
            const qsizetype at = text.indexOf(phrase, position);
            if (at < 0)
                continue;
            // Earliest wins; at one position the longer; between equals the earlier phrase.
            if (best < 0 || at < best || (at == best && phrase.size() > bestLength)) {
                best = at;
                bestLength = phrase.size();
            }
        }
        if (best < 0)
            break;
        // A match right at position has no plain text before it, so no empty run is added.
        if (best > position)
            runs.append({text.mid(position, best - position), false});
        runs.append({text.mid(best, bestLength), true});
        position = best + bestLength;
    }
    if (position < text.size())
        runs.append({text.mid(position), false});
    return runs;
}

QColor NotificationPresentation::statusTextColor() const
{
    // Only the exact opaque green counts; amber, red, teal and grey chips all get the dark text.
    return statusColor.rgba() == kNoticeGreen ? QColor::fromRgba(kNoticeGreen) : QColor::fromRgba(kNoticeDarkText);
}
