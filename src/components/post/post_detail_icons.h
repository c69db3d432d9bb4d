#pragma once

#include "components/common/nuvo_icons.h"

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// Earlier names of the post screens' icons, which are now the kit's own shapes (NuvoIconShape); new code uses
// NuvoIcons directly. Every shape is drawn by the kit.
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

    [[nodiscard]] static NuvoIconShape shape(PostDetailIconShape shape);
    static void paint(QPainter &painter, PostDetailIconShape shape, const QRectF &rect, const QColor &color)
    {
        NuvoIcons::paint(painter, PostDetailIcons::shape(shape), rect, color);
    }
    [[nodiscard]] static QIcon icon(PostDetailIconShape shape, const QColor &color, int size)
    {
        return NuvoIcons::icon(PostDetailIcons::shape(shape), color, size);
    }
};
