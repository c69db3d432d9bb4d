#pragma once

#include "components/notification/local_notification_visual.h"

#include <QString>

#include <functional>

class QWidget;
struct NotificationItem;

// The shared views of the notification screens.
namespace NotificationCenterViews {

// The centred empty view: the kind glyph in a green-ringed circle, the title and the grey text.
[[nodiscard]] QWidget *emptyState(const QString &title, const QString &message, LocalNotificationIconKind kind);
// A square icon of a notification kind.
[[nodiscard]] QWidget *kindIcon(const LocalNotificationVisual &visual, int circle, int glyph);
// The content of the details dialog of a notice; "我知道了" calls onClose.
[[nodiscard]] QWidget *detailsContent(const NotificationItem &item, std::function<void()> onClose);

} // namespace NotificationCenterViews
