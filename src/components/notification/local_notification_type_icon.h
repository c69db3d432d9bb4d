#pragma once

#include "components/notification/local_notification_visual.h"

#include <QRectF>

class QPainter;

// The glyph of a notification kind, drawn with round strokes in the visual's foreground colour; no badge (callers
// put it on a circle of the visual's background).
class LocalNotificationTypeIcon final {
public:
    LocalNotificationTypeIcon() = delete;

    static void paint(QPainter &painter, LocalNotificationIconKind kind, const QRectF &box, const QColor &color);
};
