#include "components/common/nuvo_icons.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Every shape of the kit draws something: a shape that falls through to no drawing shows an empty button.
TEST(NuvoIconsTest, EveryShapeDrawsInItsColour)
{
    for (int value = int(NuvoIconShape::ChevronLeft); value <= int(NuvoIconShape::Help); ++value) {
        SCOPED_TRACE(value);
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        NuvoIcons::paint(painter, NuvoIconShape(value), QRectF(0, 0, 48, 48), QColor(200, 0, 0));
        painter.end();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 20);
    }
}

// A pixmap is drawn at its ratio: as sharp as the icon's own pixmap at that ratio, and the same picture.
TEST(NuvoIconsTest, APixmapIsTheIconsPictureAtItsRatio)
{
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = NuvoIcons::pixmap(NuvoIconShape::Ticket, QColor(0, 120, 200), 20, ratio);
        EXPECT_EQ(pixmap.size(), QSize(20, 20) * ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        const QPixmap fromIcon
            = NuvoIcons::icon(NuvoIconShape::Ticket, QColor(0, 120, 200), 20).pixmap(QSize(20, 20), ratio);
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            fromIcon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

// An icon is painted once for each look and handed out again after: Qt's pixmap cache keeps what an icon shows under
// the icon's identity, so a page opened anew must not bring an icon of its own. Whatever the look holds (shape,
// colour with its alpha, size, the toggle's second state) still tells icons apart.
TEST(NuvoIconsTest, AnIconIsPaintedOncePerLook)
{
    const QColor blue(0, 120, 200);
    const QIcon first = NuvoIcons::icon(NuvoIconShape::Ticket, blue, 20);
    EXPECT_EQ(NuvoIcons::icon(NuvoIconShape::Ticket, blue, 20).cacheKey(), first.cacheKey());
    QColor faded = blue;
    faded.setAlpha(100);
    const struct {
        const char *what;
        QIcon icon;
    } others[] = {
        { "shape", NuvoIcons::icon(NuvoIconShape::Trash, blue, 20) },
        { "colour", NuvoIcons::icon(NuvoIconShape::Ticket, QColor(200, 0, 0), 20) },
        { "alpha", NuvoIcons::icon(NuvoIconShape::Ticket, faded, 20) },
        { "size", NuvoIcons::icon(NuvoIconShape::Ticket, blue, 24) },
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.what);
        EXPECT_NE(other.icon.cacheKey(), first.cacheKey());
        EXPECT_NE(other.icon.pixmap(QSize(24, 24)).toImage(), first.pixmap(QSize(24, 24)).toImage());
    }
    const QIcon toggle = NuvoIcons::toggleIcon(NuvoIconShape::Ticket, blue, NuvoIconShape::Trash, blue, 20);
    EXPECT_NE(toggle.cacheKey(), first.cacheKey());
    EXPECT_EQ(NuvoIcons::toggleIcon(NuvoIconShape::Ticket, blue, NuvoIconShape::Trash, blue, 20).cacheKey(),
        toggle.cacheKey());
    EXPECT_NE(NuvoIcons::toggleIcon(NuvoIconShape::Ticket, blue, NuvoIconShape::Trash, faded, 20).cacheKey(),
        toggle.cacheKey());
}

} // namespace
