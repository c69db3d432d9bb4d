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
// The centred error view with its message and the filled button "重新加载", under a grey glyph of kind.
[[nodiscard]] QWidget *errorState(const QString &message, std::function<void()> onRetry,
    LocalNotificationIconKind kind = LocalNotificationIconKind::generic);
// A square icon of a notification kind.
[[nodiscard]] QWidget *kindIcon(const LocalNotificationVisual &visual, int circle, int glyph);
// The content of the details dialog of a notice; "我知道了" calls onClose.
[[nodiscard]] QWidget *detailsContent(const NotificationItem &item, std::function<void()> onClose);

} // namespace NotificationCenterViews
