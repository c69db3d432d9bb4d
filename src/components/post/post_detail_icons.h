#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The line icons of the post detail screen that the kit's set lacks.
enum class PostDetailIconShape {
    Heart,
    HeartFilled,
    Bookmark,
    BookmarkFilled,
    Share,
    Flag, // report
    Folder, // bookmark groups
    AccountBox, // about the author
    Send,
    More, // three dots
    Pin, // location
    Hourglass, // waiting for review
    RemoveCircle, // deleted
};

class PostDetailIcons final {
public:
    PostDetailIcons() = delete;

    // Draws the shape into the square centred in rect.
    static void paint(QPainter &painter, PostDetailIconShape shape, const QRectF &rect, const QColor &color);
    [[nodiscard]] static QIcon icon(PostDetailIconShape shape, const QColor &color, int size);
};
