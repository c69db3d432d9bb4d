#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The line icons of the activity screens that the kit's set lacks.
enum class ActivityPageIconShape {
    Article, // a page with text lines: the own entry post
    Calendar, // the activity period
    Play, // a filled triangle: the video badge
};

class ActivityPageIcons final {
public:
    ActivityPageIcons() = delete;

    static void paint(QPainter &painter, ActivityPageIconShape shape, const QRectF &rect, const QColor &color);
    [[nodiscard]] static QIcon icon(ActivityPageIconShape shape, const QColor &color, int size);
};
