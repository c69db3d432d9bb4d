#pragma once

#include "utils/instant.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The time text of a notice, both times in local time: "09:05" today, "昨天", the weekday two to six days back,
// "3月4日" earlier in the same year, else "2024/12/31"; a date in the future reads like an old one. None is empty.
[[nodiscard]] QString formatSystemMessageTime(const std::optional<Instant> &time, const QDateTime &now);
