#include "components/messages/message_timeline_row_builder.h"

#include "components/messages/message_timeline_rules.h"
#include "models/im/im_message_merge.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

constexpr int kTimelineRunGap = 8;
constexpr int kTimelineRunEndGap = 16;
constexpr qint64 kTimelineMicrosPerSecond = 1'000'000;
constexpr qint64 kTimelineQuarterHour = 900;
constexpr qint64 kTimelineSecondsPerDay = 86'400;
constexpr QDate kTimelineEpochDate = QDate::fromJulianDay(2440588); // 1970-01-01

qint64 timelineFloorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Equal texts; two copies of one string (the messages of a list handed in again) are told at once, without
// comparing their characters.
bool timelineSameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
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
    derived.indexById.reserve(input.messages.size());
    for (int i = 0; i < input.messages.size(); ++i) {
        const ImMessage &message = input.messages.at(i);
        const QString id = message.id.trimmed();
        if (id.isEmpty())
            continue;
        derived.indexById.insert(id, i);
        if (message.visibility == ImMessageVisibility::Recalled)
            derived.knownRecalledIds.insert(id);
    }
    return derived;
}

void MessageTimelineRowBuilder::derivePrepended(const MessageTimelineInput &input, int added, MessageTimelineDerived &derived)
{
    // The messages already known move down by `added`; of two messages with one id the later one stays found.
    derived.indexShift += added;
    for (int i = 0; i < added; ++i) {
        const ImMessage &message = input.messages.at(i);
        const QString id = message.id.trimmed();
        if (id.isEmpty())
            continue;
        if (!derived.indexById.contains(id))
            derived.indexById.insert(id, i - derived.indexShift);
        if (message.visibility == ImMessageVisibility::Recalled)
            derived.knownRecalledIds.insert(id);
    }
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
        const int quoted = derived.indexOf(message.replyTo->providerMessageId.trimmed());
        if (quoted >= 0) {
            const ImMessage &target = input.messages.at(quoted);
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

QList<MessageTimelineRow> MessageTimelineRowBuilder::build(const MessageTimelineInput &input, const QTimeZone &zone)
{
    return build(input, zone, 0, int(input.messages.size()) - 1);
}

bool MessageTimelineRowBuilder::samePlace(const ImMessage &a, const ImMessage &b)
{
    if (!(a.sentAt == b.sentAt && a.isMine == b.isMine && a.kind == b.kind && a.visibility == b.visibility
            && a.conversationKey.kind == b.conversationKey.kind
            && a.captureNotice.has_value() == b.captureNotice.has_value() && timelineSameText(a.id, b.id)
            && timelineSameText(a.senderId, b.senderId)
            && timelineSameText(a.conversationKey.targetId, b.conversationKey.targetId)))
        return false;
    // Capture notices and messages without an id have identities of their own; an id with no space at either
    // end is its own identity.
    const auto bare = [](const QString &id) {
        return !id.isEmpty() && !id.front().isSpace() && !id.back().isSpace() && id.front() != QChar(0xFEFF)
            && id.back() != QChar(0xFEFF);
    };
    if (!a.captureNotice && bare(a.id))
        return true;
    return imMessageIdentity(a) == imMessageIdentity(b);
}

void MessageTimelineRowBuilder::resolve(
    const MessageTimelineInput &input, const MessageTimelineDerived &derived, MessageTimelineRow &row)
{
    if (row.kind == MessageTimelineRowKind::TimeDivider) {
        row.identity = imMessageIdentity(input.messages.at(row.messageIndex));
        return;
    }
    row = messageRow(input, derived, row.messageIndex, row.isRunStart, row.isRunEnd);
}

QList<MessageTimelineRow> MessageTimelineRowBuilder::build(
    const MessageTimelineInput &input, const QTimeZone &zone, int first, int last)
{
    QList<MessageTimelineRow> rows;
    const qsizetype count = input.messages.size();
    first = std::max(0, first);
    last = std::min(int(count) - 1, last);
    if (first > last)
        return rows;
    const int span = last - first + 1;
    // Each message's calendar date once, from the one before the range to the one after it: zone conversions
    // cost the most in these rules. The zone's offset is asked once per quarter hour of UTC (offsets change on
    // quarter hours at the finest).
    const int datesFrom = std::max(0, first - 1);
    const int datesTo = std::min(int(count) - 1, last + 1);
    // Read through plain pointers: this runs once a message of the whole history, where the developer build
    // pays a call for every element access.
    const ImMessage *const messages = input.messages.constData();
    QList<QDate> dateList(datesTo - datesFrom + 1);
    QDate *const dates = dateList.data();
    qint64 bucket = std::numeric_limits<qint64>::min();
    int offset = 0;
    for (int i = datesFrom; i <= datesTo; ++i) {
        const qint64 seconds = timelineFloorDiv(messages[i].sentAt.micros(), kTimelineMicrosPerSecond);
        if (const qint64 at = timelineFloorDiv(seconds, kTimelineQuarterHour); at != bucket) {
            bucket = at;
            offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
        }
        dates[i - datesFrom] = kTimelineEpochDate.addDays(timelineFloorDiv(seconds + offset, kTimelineSecondsPerDay));
    }
    const auto dateOf = [&](int i) { return dates[i - datesFrom]; };
    const auto continues = [&](int i) { // message i + 1 continues the run of message i
        return i >= 0 && i + 1 < count
            && MessageTimelineRules::isContinuationMessage(&messages[i], messages[i + 1], dateOf(i), dateOf(i + 1));
    };
    // Where the dividers go and which messages continue into the next one's run first, so the rows are made in
    // one list of their final length and filled in place: appending them one by one cost as much as the rules.
    constexpr char kDividerAbove = 1;
    constexpr char kContinuesNext = 2;
    QList<char> placeList(span);
    char *const place = placeList.data();
    qsizetype dividers = 0;
    for (int i = first; i <= last; ++i) {
        const ImMessage *previous = i > 0 ? &messages[i - 1] : nullptr;
        const bool divider = MessageTimelineRules::shouldShowMessageTime(
            previous, messages[i], previous ? dateOf(i - 1) : QDate(), dateOf(i));
        place[i - first] = char((divider ? kDividerAbove : 0) | (continues(i) ? kContinuesNext : 0));
        dividers += divider ? 1 : 0;
    }
    rows = QList<MessageTimelineRow>(span + dividers);
    MessageTimelineRow *row = rows.data();
    bool continuesThis = continues(first - 1); // message i continues the run of message i - 1
    for (int i = first; i <= last; ++i, ++row) {
        const char at = place[i - first];
        if (at & kDividerAbove) {
            row->kind = MessageTimelineRowKind::TimeDivider;
            row->messageIndex = i;
            ++row;
        }
        const bool continuesNext = (at & kContinuesNext) != 0;
        row->messageIndex = i;
        row->isRunStart = !continuesThis;
        row->isRunEnd = !continuesNext;
        row->isLast = i == count - 1;
        row->bottomGap = row->isRunEnd ? kTimelineRunEndGap : kTimelineRunGap;
        continuesThis = continuesNext;
    }
    return rows;
}
