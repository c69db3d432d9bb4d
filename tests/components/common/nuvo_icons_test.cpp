#include "components/common/nuvo_icons.h"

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

} // namespace
