/*
 * Checks that nuvoCssColor writes a colour, alpha included, so that a style sheet shows what
 * QPainter would. The same colour is rendered over white both ways and the two pixels are
 * compared.
 */
#include "constants/theme/nuvo_css.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// What a widget painted with the colour as its style-sheet background shows over white.
QColor styleSheetPixel(const QColor &color)
{
    QWidget host;
    host.resize(16, 16);
    host.setStyleSheet(QStringLiteral("background: white;"));
    auto *label = new QLabel(&host);
    label->resize(16, 16);
    label->setStyleSheet(QStringLiteral("background-color: %1;").arg(nuvoCssColor(color)));
    // Grabbing the host renders the label over its white background; the pixel is taken from the
    // middle.
    return host.grab().toImage().pixelColor(8, 8);
}

// The same colour painted directly over white.
QColor paintedPixel(const QColor &color)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1, 1, color);
    painter.end();
    return image.pixelColor(0, 0);
}

TEST(NuvoCssTest, StyleSheetsShowEachAlphaAsThePainterDoes)
{
    // The values cover both ends and their neighbours, where a wrongly scaled alpha shows up most.
    // At 128 the red of 30 over white comes out at about 142.
    for (const int alpha : { 0, 1, 2, 77, 128, 254, 255 }) {
        SCOPED_TRACE(alpha);
        const QColor color(30, 94, 68, alpha);
        const QColor shown = styleSheetPixel(color);
        const QColor painted = paintedPixel(color);
        // One step of difference is allowed, as the two ways may round the blend differently.
        EXPECT_NEAR(shown.red(), painted.red(), 1);
        EXPECT_NEAR(shown.green(), painted.green(), 1);
        EXPECT_NEAR(shown.blue(), painted.blue(), 1);
    }
}

} // namespace
