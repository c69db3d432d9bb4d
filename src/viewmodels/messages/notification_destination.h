#pragma once

#include <QString>

#include <optional>

struct NotificationItem;

// Where a system notice leads when it is opened from the notification center: a route path, or none, in which
// case the center shows the notice's details instead. A pure function of the notice: no request, no state.
[[nodiscard]] std::optional<QString> resolveNotificationDestination(const NotificationItem &item);
