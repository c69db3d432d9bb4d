#pragma once

#include <QByteArray>
#include <QIcon>

#include <functional>
#include <initializer_list>

class QColor;

// The icons the client paints itself, each painted once for the process per look. Qt's pixmap cache keeps every
// pixmap an icon hands out under that pixmap's own identity: an icon painted afresh for each page that shows it adds
// another copy of the same picture to that cache on every visit, and the copies stay until the cache is full. One
// icon per look is one entry, however often a page is opened.
class NuvoIconCache final {
public:
    NuvoIconCache() = delete;

    // The icon of this look, painted by paint the first time: family names the painter ("nuvo", "mine-glyph"), look
    // what it paints from (shape, size; colours through key()). UI thread only.
    [[nodiscard]] static QIcon icon(
        const char *family, std::initializer_list<qint64> look, const std::function<QIcon()> &paint);
    // A colour as one value of a look, alpha included; an invalid colour is its own value.
    [[nodiscard]] static qint64 key(const QColor &color);
};
