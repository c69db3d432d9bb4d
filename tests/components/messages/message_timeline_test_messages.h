/*
 * Builds what the timeline tests share: an instant from a Beijing wall time, and a delivered text
 * message whose fields a test then changes to get the case it needs.
 */
#pragma once

#include "models/im/im_message.h"

#include <QDateTime>
#include <QTimeZone>

// Messages of one C2C conversation at Beijing wall times, for the timeline tests.
namespace timelinetest {

inline const QTimeZone kShanghai = QTimeZone(QByteArrayLiteral("Asia/Shanghai"));

inline Instant beijing(int year, int month, int day, int hour, int minute, int second = 0)
{
    return Instant::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), kShanghai));
}

inline ImMessage textMessage(const QString &id, Instant at, const QString &sender = QStringLiteral("alice"),
    bool mine = false, const QString &text = QStringLiteral("你好"))
{
    ImMessage message;
    message.id = id;
    // Fixed whatever the sender is, so messages of different senders still belong to one
    // conversation.
    message.conversationKey = ImConversationKey::c2c(QStringLiteral("alice"));
    message.senderId = sender;
    message.isMine = mine;
    message.text = text;
    message.sentAt = at;
    message.deliveryState = ImMessageDeliveryState::Sent;
    return message;
}

} // namespace timelinetest
