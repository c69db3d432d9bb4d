#pragma once

#include <QString>

#include <optional>

class Instant;
struct FeedPost;

// The texts of a creator's page: relative post times, the joining month, counts and a post's shown text.
namespace CreatorDetailLabels {

// "刚刚" without a time, in the future or under a minute ago; whole minutes, hours; "昨天" under two days; whole
// days under a week; else month and day ("3月8日").
[[nodiscard]] QString timeLabel(const std::optional<Instant> &time, const Instant &now);
// "待补充" without a date; else year, a full stop and the two-digit month in local time ("2024.03").
[[nodiscard]] QString monthLabel(const std::optional<Instant> &date);
// 999, 1.0k … 9.9k, then 1.2万.
[[nodiscard]] QString compactCount(qint64 count);
// The content, else the preview, else the title, else "这个动态暂时没有文字内容".
[[nodiscard]] QString postText(const FeedPost &post);

} // namespace CreatorDetailLabels
