#include "components/messages/message_timeline_row_builder.h"

#include "components/messages/message_timeline_rules.h"
#include "models/im/im_message_merge.h"

#include <QDateTime>

#include <limits>

namespace {

constexpr int kTimelineRunGap = 8;
constexpr int kTimelineRunEndGap = 16;
constexpr qint64 kTimelineMicrosPerSecond = 1'000'000;
constexpr qint64 kTimelineQuarterHour = 900;
constexpr qint64 kTimelineSecondsPerDay = 86'400;
const QDate kTimelineEpochDate(1970, 1, 1);

qint64 timelineFloorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

std::optional<QString> timelineTrimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

MessageTimelineDerived MessageTimelineRowBuilder::derive(const MessageTimelineInput &input)
{
    MessageTimelineDerived derived;
    derived.knownRecalledIds = input.recalledIds;
    derived.loadedIds.reserve(input.messages.size());
    derived.indexById.reserve(input.messages.size());
    for (int i = 0; i < input.messages.size(); ++i) {
        const ImMessage &message = input.messages.at(i);
        const QString id = message.id.trimmed();
        if (id.isEmpty())
            continue;
        derived.loadedIds.insert(id);
        derived.indexById.insert(id, i);
        if (message.visibility == ImMessageVisibility::Recalled)
            derived.knownRecalledIds.insert(id);
    }
    return derived;
}

MessageTimelineRow MessageTimelineRowBuilder::messageRow(const MessageTimelineInput &input,
    const MessageTimelineDerived &derived, int index, bool isRunStart, bool isRunEnd)
{
    const ImMessage &message = input.messages.at(index);
    MessageTimelineRow row;
    row.kind = MessageTimelineRowKind::Message;
    row.messageIndex = index;
    row.identity = imMessageIdentity(message);
    row.isRunStart = isRunStart;
    row.isRunEnd = isRunEnd;
    row.isLast = index == input.messages.size() - 1;
    row.bottomGap = isRunEnd ? kTimelineRunEndGap : kTimelineRunGap;
    row.isRevoking = input.recallingIds.contains(row.identity);

    const QString sender = message.senderId.trimmed();
    const auto profileAt = input.memberProfiles.constFind(sender);
    const MessageTimelineSenderProfile *profile
        = profileAt == input.memberProfiles.constEnd() ? nullptr : &profileAt.value();

    if (input.isGroup && message.replyTo) {
        const auto quoted = derived.indexById.constFind(message.replyTo->providerMessageId.trimmed());
        if (quoted != derived.indexById.constEnd()) {
            const ImMessage &target = input.messages.at(quoted.value());
            if (target.senderId == message.replyTo->senderImUserId) {
                if (target.isMine) {
                    row.replyRole = input.viewerRole;
                } else if (const auto p = input.memberProfiles.constFind(target.senderId.trimmed());
                           p != input.memberProfiles.constEnd()) {
                    row.replyRole = p->role;
                }
            }
        }
    }
    row.role = message.isMine ? input.viewerRole : (profile ? profile->role : std::nullopt);

    QString remark;
    if (input.isGroup && !message.isMine)
        remark = input.friendRemarks.value(sender).trimmed();

    if (message.isMine) {
        row.avatarUrl = input.myAvatarUrl ? input.myAvatarUrl : message.senderAvatarUrl;
    } else if (profile && !profile->avatarUrl.trimmed().isEmpty()) {
        row.avatarUrl = profile->avatarUrl.trimmed();
    } else if (message.senderAvatarUrl) {
        row.avatarUrl = message.senderAvatarUrl;
    } else if (!input.isGroup) {
        row.avatarUrl = input.peerAvatarUrl;
    }

    if (message.isMine && input.myNickname) {
        row.displayName = input.myNickname;
    } else if (!remark.isEmpty()) {
        row.displayName = remark;
    } else if (message.isMine || !profile || profile->displayName.trimmed().isEmpty()) {
        row.displayName = message.senderName;
    } else {
        row.displayName = timelineTrimmedOrNone(profile->displayName);
    }
    return row;
}

QList<MessageTimelineRow> MessageTimelineRowBuilder::build(
    const MessageTimelineInput &input, const MessageTimelineDerived &derived, const QTimeZone &zone)
{
    QList<MessageTimelineRow> rows;
    rows.reserve(input.messages.size() + input.messages.size() / 4 + 1);
    const qsizetype count = input.messages.size();
    // Each message's calendar date once: zone conversions cost the most in these rules.
    // The zone's offset is asked once per quarter hour of UTC (offsets change on quarter hours at the finest).
    QList<QDate> dates;
    dates.reserve(count);
    qint64 bucket = std::numeric_limits<qint64>::min();
    int offset = 0;
    for (const ImMessage &message : input.messages) {
        const qint64 seconds = timelineFloorDiv(message.sentAt.micros(), kTimelineMicrosPerSecond);
        if (const qint64 at = timelineFloorDiv(seconds, kTimelineQuarterHour); at != bucket) {
            bucket = at;
            offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
        }
        dates.append(kTimelineEpochDate.addDays(timelineFloorDiv(seconds + offset, kTimelineSecondsPerDay)));
    }
    bool continuesThis = false; // message i continues the run of message i - 1
    for (qsizetype i = 0; i < count; ++i) {
        const ImMessage &message = input.messages.at(i);
        const ImMessage *previous = i > 0 ? &input.messages.at(i - 1) : nullptr;
        const bool continuesNext = i + 1 < count
            && MessageTimelineRules::isContinuationMessage(&message, input.messages.at(i + 1), dates.at(i), dates.at(i + 1));
        MessageTimelineRow row = messageRow(input, derived, int(i), !continuesThis, !continuesNext);
        if (MessageTimelineRules::shouldShowMessageTime(previous, message, previous ? dates.at(i - 1) : QDate(), dates.at(i))) {
            MessageTimelineRow divider;
            divider.kind = MessageTimelineRowKind::TimeDivider;
            divider.messageIndex = int(i);
            divider.identity = row.identity;
            rows.append(divider);
        }
        rows.append(std::move(row));
        continuesThis = continuesNext;
    }
    return rows;
}
