#pragma once

#include <QColor>
#include <QPixmap>

class QPainter;
class QRectF;

// The line marks of the companion entries' shortcuts, tiles and links, drawn as rounded strokes like the kit's
// icons so they scale to any size and colour.
enum class CompanionEntryMark {
    Clock, // "待确认"
    Card, // "待付款": a payment card
    Luggage, // "待出行": a suitcase
    SupportAgent, // "售后": a head with a headset
    Coin, // the points tile
    GiftBox, // the mall or income tile
    Ticket, // the coupons tile
    GiftCard, // the invite or records tile
    PersonAdd, // the workbench link
    Note, // the recent order's empty and failure box
};

class CompanionEntryMarks final {
public:
    CompanionEntryMarks() = delete;

    // Draws the mark into the square centred in rect.
    static void paint(QPainter &painter, CompanionEntryMark mark, const QRectF &rect, const QColor &color);
    // A pixmap of size by size logical pixels at the given device pixel ratio.
    [[nodiscard]] static QPixmap pixmap(CompanionEntryMark mark, const QColor &color, int size, qreal ratio = 2.0);
};
