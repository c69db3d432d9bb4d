#pragma once

#include <QString>

#include <optional>

class Instant;

// The short counts and relative times of the post detail screen and its comments.
namespace PostDetailLabels {

// 999, 1.0k … 10.0k (up to 9999), then 1.0万; one decimal, rounded.
[[nodiscard]] QString compactCount(qint64 count);
// "刚刚" without a time, in the future or under a minute ago; then whole minutes, hours or days, truncated.
[[nodiscard]] QString timeLabel(const std::optional<Instant> &time, const Instant &now);

} // namespace PostDetailLabels
