#pragma once

#include "models/im/im_message_contents.h"
#include "utils/instant.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

struct ImMessage;

// The timeline's rules of grouping and its texts, on the times of the records in the given zone.
namespace MessageTimelineRules {

// Whether a time divider goes above `message`; `previous` is null for the first message.
[[nodiscard]] bool shouldShowMessageTime(const ImMessage *previous, const ImMessage &message, const QTimeZone &zone);
// Whether `message` continues the run of `previous` (same sender within 300 s, no divider between).
[[nodiscard]] bool isContinuationMessage(const ImMessage *previous, const ImMessage &message, const QTimeZone &zone);
// The same two rules on the messages' calendar dates in the zone, worked out once by the caller.
[[nodiscard]] bool shouldShowMessageTime(const ImMessage *previous, const ImMessage &message, QDate previousDate, QDate date);
[[nodiscard]] bool isContinuationMessage(const ImMessage *previous, const ImMessage &message, QDate previousDate, QDate date);
// The calendar date of a time in the zone.
[[nodiscard]] QDate localDate(Instant time, const QTimeZone &zone);
// "上午 9:05" today, "3月5日 下午 2:07" this year, else "2023年12月31日 上午 12:00".
[[nodiscard]] QString formatMessageTime(Instant time, Instant now, const QTimeZone &zone);
// "未知大小", "512 B", "1.0 KB", "2.5 MB".
[[nodiscard]] QString formatBytes(std::optional<qint64> bytes);
// "0:07", "1:05".
[[nodiscard]] QString formatVoiceSeconds(qint64 seconds);
// Width over height of an image bubble: the image's ratio clamped to 0.62 to 1.45, else 0.82.
[[nodiscard]] qreal imageAspectRatio(const ImImageContent &image);

} // namespace MessageTimelineRules
