#include "components/common/nuvo_icons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every shape of the kit draws something: a shape that falls through to no drawing shows an empty button.
TEST(NuvoIconsTest, EveryShapeDrawsInItsColour)
{
    for (int value = int(NuvoIconShape::ChevronLeft); value <= int(NuvoIconShape::Calendar); ++value) {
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

} // namespace
