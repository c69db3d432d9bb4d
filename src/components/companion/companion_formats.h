#pragma once

#include "utils/instant.h"

#include <QString>

#include <optional>

// The companion service's texts for times and money. Times are Beijing wall time (UTC+8) whatever the device's
// zone; money comes in fen.

// "yyyy-MM-dd HH:mm（北京时间）", or "待确认" without a time.
[[nodiscard]] QString companionTime(const std::optional<Instant> &instant);
// "¥" and the amount in yuan with two decimals, no grouping ("¥-1.50").
[[nodiscard]] QString companionMoney(qint64 minor);
