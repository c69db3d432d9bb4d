#pragma once

#include <QColor>
#include <QString>

struct CompanionBooking;

// What a booking's card shows, for the viewer it was read by: the amount that matters to them with its label,
// the call to action and where it leads, the status badge, the party size and the staff row.
struct CompanionBookingCardContent final {
    QString title;
    QString time; // companionTime of the start
    QString party; // "2位成人 · 1位儿童"
    QString status; // the booking's status label
    bool pendingStatus = false; // the badge in amber
    QString amountLine; // "预计费用 ¥123.00"
    QString actionText; // "查看需求", "查看进度", "查看人员" or "查看详情"
    QString target; // the request's path for an open request, else the booking's
    bool staffRow = false; // the staff member, shown to everyone but the staff member
    QString staffName;
    QString staffAvatarUrl;
    bool confirmStaff = false; // "请确认人员" beside the proposed staff member
    bool messages = false; // "服务沟通" (with actions only)
    QString messagesTarget;
    QString serviceType;
    QString coverUrl;

    [[nodiscard]] static CompanionBookingCardContent of(const CompanionBooking &booking);
};

// The card is narrow below 320 px (times the text scale).
[[nodiscard]] bool companionBookingCardIsNarrow(int availableWidth);
