#pragma once

#include "utils/instant.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct ChatGroupSummary;

// The short texts of the collection rows: relative times, compact counts, a group's meta line, a post's kind.
namespace MineCollectionText {

// "刚刚" without a time or under a minute ago; "N 分钟前", "N 小时前", "N 天前" under a week; else (a week
// or more, or in the future) the local month and day, "03-07".
[[nodiscard]] QString timeLabel(const std::optional<Instant> &time, const Instant &now);
// Below 10000 the digits; else the count in 万, with one decimal under 10万 ("1.2万", "12万").
[[nodiscard]] QString compactCount(qint64 count);
// "成员：12", followed by " · 加入：03-07 09:05" (local time) when the joined time is known.
[[nodiscard]] QString chatGroupSummaryMeta(const ChatGroupSummary &group);
// "creator" → "创作", "community" → "社区", anything else "日常".
[[nodiscard]] QString postTypeLabel(const QString &postType);

} // namespace MineCollectionText
