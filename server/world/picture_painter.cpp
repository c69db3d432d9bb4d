/*
 * Draws avatars and small scenes with QPainter and returns them as PNG bytes. Each public painting
 * function seeds its own random generator, fills a fresh image and encodes it at the end; scene
 * hands the painter and generator to one helper per kind and then adds the caption. Randomness
 * comes from that generator alone, so adding, removing or moving a draw changes what follows it in
 * the picture. The image starts with undefined pixels, so each helper first covers the whole area
 * with a background.
 */
#include "world/picture_painter.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>

namespace picturePainter {
namespace {

// The buffer writes straight into bytes, which is declared first so that it outlives the buffer.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// bounded(360) yields 0 to 359, the range of hues fromHsv accepts.
QColor hue(QRandomGenerator &random, int saturation, int value)
{
    return QColor::fromHsv(random.bounded(360), saturation, value);
}

void mountains(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    QLinearGradient sky(0, 0, 0, height);
    // The hue lies between 180 and 239, from cyan to blue; the lower end of the sky is shifted by
    // 30 and paler.
    const int skyHue = 180 + random.bounded(60);
    sky.setColorAt(0, QColor::fromHsv(skyHue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((skyHue + 30) % 360, 40, 255));
    painter.fillRect(0, 0, width, height, sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 180));
    const int sun = height / 6;
    // The sun's centre falls between 20 and 79 percent of the width, and the ridges drawn later
    // may cover part of it.
    painter.drawEllipse(QPointF(width * (0.2 + random.bounded(60) / 100.0), height * 0.28), sun, sun);
    // Ridges go from back to front, each starting lower and painted darker: the bases lie at 0.55,
    // 0.68 and 0.81 of the height, and the colour values are 170, 130 and 90.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge;
        const double base = height * (0.55 + layer * 0.13);
        ridge.moveTo(0, height);
        ridge.lineTo(0, base);
        const int peaks = 3 + random.bounded(3);
        for (int i = 0; i <= peaks; ++i) {
            const double x = width * i / double(peaks);
            // Even points rise fully and odd ones to 0.4 of that, which makes the zigzag. At
            // height 600 the first base is 330; a draw of 10 gives a rise of 108, so y is 222 at
            // an even point and 286.8 at an odd one.
            const double y = base - height * (0.08 + random.bounded(18) / 100.0) * (i % 2 == 0 ? 1.0 : 0.4);
            ridge.lineTo(x, y);
        }
        // The last ridge point is at x equal to width, so going down to the corner and closing
        // fills everything beneath the line.
        ridge.lineTo(width, height);
        ridge.closeSubpath();
        painter.setBrush(QColor::fromHsv(140 + layer * 10, 70 + layer * 30, 170 - layer * 40));
        painter.drawPath(ridge);
    }
}

void sea(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    QLinearGradient sky(0, 0, 0, height * 0.55);
    sky.setColorAt(0, QColor(255, 170, 120));
    sky.setColorAt(1, QColor(255, 220, 170));
    painter.fillRect(0, 0, width, int(height * 0.55), sky);
    QLinearGradient water(0, height * 0.55, 0, height);
    water.setColorAt(0, QColor(60, 140, 200));
    water.setColorAt(1, QColor(20, 70, 130));
    painter.fillRect(0, int(height * 0.55), width, height, water);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 120, 80));
    painter.drawEllipse(QPointF(width * 0.5, height * 0.55), height / 7.0, height / 7.0);
    // The water is painted a second time to hide the lower half of the sun, whose centre sits on
    // the horizon. The rectangle reaches past the bottom edge, where it is clipped.
    painter.fillRect(0, int(height * 0.55), width, height, water);
    painter.setPen(QPen(QColor(255, 255, 255, 90), qMax(2, height / 120)));
    // The translucent strokes stay between 0.6 and 0.97 of the height, so they lie on the water
    // below the horizon.
    for (int i = 0; i < 14; ++i) {
        const double y = height * (0.6 + random.bounded(38) / 100.0);
        const double x = random.bounded(width);
        painter.drawLine(QPointF(x, y), QPointF(x + width * 0.08, y));
    }
}

void city(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(30, 30, 80));
    sky.setColorAt(1, QColor(120, 70, 140));
    painter.fillRect(0, 0, width, height, sky);
    painter.setPen(Qt::NoPen);
    int x = 0;
    while (x < width) {
        // At width 600 a building is 50 to 109 pixels wide. The last one may run over the right
        // edge and is clipped there.
        const int w = width / 12 + random.bounded(width / 10);
        const int h = height / 4 + random.bounded(height / 2);
        painter.setBrush(QColor::fromHsv(240, 40, 40 + random.bounded(40)));
        painter.drawRect(x, height - h, w, h);
        painter.setBrush(QColor(255, 220, 120));
        // Windows of 6 by 8 pixels sit on a grid of 14 by 18, and about one in three is lit. The
        // loop limits keep them inside the walls and above the ground.
        for (int wy = height - h + 10; wy < height - 10; wy += 18) {
            for (int wx = x + 6; wx < x + w - 8; wx += 14) {
                if (random.bounded(3) == 0)
                    painter.drawRect(wx, wy, 6, 8);
            }
        }
        x += w + 2;
    }
}

void food(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    painter.fillRect(0, 0, width, height, QColor(250, 236, 214));
    painter.setPen(Qt::NoPen);
    const QPointF centre(width / 2.0, height / 2.0);
    // The shorter side sets the plate's size, so it fits both wide and tall pictures.
    const double radius = qMin(width, height) * 0.38;
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(QColor(235, 235, 235));
    painter.drawEllipse(centre, radius * 0.8, radius * 0.8);
    for (int i = 0; i < 9; ++i) {
        painter.setBrush(hue(random, 160, 230));
        const double angle = random.bounded(360) * 3.14159 / 180;
        // A piece's centre stays within 0.495 of the radius; with its half width of 0.18 it
        // reaches 0.675 at most, inside the inner plate at 0.8.
        const double distance = radius * 0.5 * random.bounded(100) / 100.0;
        painter.drawEllipse(centre + QPointF(std::cos(angle) * distance, std::sin(angle) * distance), radius * 0.18,
            radius * 0.14);
    }
}

void flowers(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    QLinearGradient ground(0, 0, 0, height);
    ground.setColorAt(0, QColor(200, 235, 200));
    ground.setColorAt(1, QColor(90, 160, 90));
    painter.fillRect(0, 0, width, height, ground);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 18; ++i) {
        // Flower centres keep to the lower 70 percent of the picture.
        const QPointF centre(random.bounded(width), height * 0.3 + random.bounded(int(height * 0.7)));
        const double petal = qMin(width, height) * (0.03 + random.bounded(4) / 100.0);
        painter.setBrush(hue(random, 120, 255));
        // Five circles stand 72 degrees apart, each as far from the centre as its own radius, so
        // they meet in the middle. The yellow disc goes on last to cover that point.
        for (int p = 0; p < 5; ++p) {
            const double angle = p * 2 * 3.14159 / 5;
            painter.drawEllipse(centre + QPointF(std::cos(angle) * petal, std::sin(angle) * petal), petal, petal);
        }
        painter.setBrush(QColor(255, 210, 60));
        painter.drawEllipse(centre, petal * 0.7, petal * 0.7);
    }
}

void abstract(QPainter &painter, QRandomGenerator &random, int width, int height)
{
    QLinearGradient background(0, 0, width, height);
    background.setColorAt(0, hue(random, 80, 250));
    background.setColorAt(1, hue(random, 110, 220));
    painter.fillRect(0, 0, width, height, background);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        QColor colour = hue(random, 140, 255);
        // At alpha 120 of 255, overlapping circles mix their colours instead of hiding each other.
        colour.setAlpha(120);
        painter.setBrush(colour);
        const double size = qMin(width, height) * (0.15 + random.bounded(30) / 100.0);
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), size, size);
    }
}

} // namespace

QString avatarLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        // Pictographs outside the basic plane take two UTF-16 units. They are joined for the
        // category test and returned or skipped as a whole, so half a character never comes out.
        const bool pair = trimmed.at(i).isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(trimmed.at(i), trimmed.at(i + 1)) : char32_t(trimmed.at(i).unicode());
        if (QChar::isLetterOrNumber(code) || QChar::category(code) == QChar::Symbol_Other)
            return trimmed.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
    }
    // With no match, "..." gives "." and an empty or blank name gives an empty string.
    return trimmed.left(1);
}

QByteArray avatar(const QString &name, quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    const int base = random.bounded(360);
    gradient.setColorAt(0, QColor::fromHsv(base, 110, 245));
    // The modulo wraps the second hue round the colour circle: a base of 350 gives 30.
    gradient.setColorAt(1, QColor::fromHsv((base + 40) % 360, 150, 210));
    painter.fillRect(0, 0, size, size, gradient);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(size * 45 / 100);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, avatarLetter(name));
    // Painting ends before the image is encoded, so the painter no longer holds it.
    painter.end();
    return png(image);
}

QByteArray scene(Scene kind, quint32 seed, int width, int height, const QString &caption)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Scene::Mountains:
        mountains(painter, random, width, height);
        break;
    case Scene::Sea:
        sea(painter, random, width, height);
        break;
    case Scene::City:
        city(painter, random, width, height);
        break;
    case Scene::Food:
        food(painter, random, width, height);
        break;
    case Scene::Flowers:
        flowers(painter, random, width, height);
        break;
    case Scene::Abstract:
        abstract(painter, random, width, height);
        break;
    }
    if (!caption.isEmpty()) {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(qMax(14, height / 14));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0, 90));
        // Inside the centred square too: lists show a picture cropped to its middle square.
        const int inset = qMax(0, width - height) / 2 + height / 20;
        const QRect area(inset + 2, 0, width - inset, height - height / 20 + 2);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignBottom, caption);
        painter.setPen(QColor(255, 255, 255));
        // The caption is drawn twice: first a translucent black shadow, then white text two pixels
        // up and left, which keeps it readable on light scenes.
        painter.drawText(area.translated(-2, -2), Qt::AlignLeft | Qt::AlignBottom, caption);
    }
    painter.end();
    return png(image);
}

// The match is exact and case-sensitive, so "Sea" gives Abstract.
Scene sceneNamed(const QString &name)
{
    if (name == QLatin1String("mountains"))
        return Scene::Mountains;
    if (name == QLatin1String("sea"))
        return Scene::Sea;
    if (name == QLatin1String("city"))
        return Scene::City;
    if (name == QLatin1String("food"))
        return Scene::Food;
    if (name == QLatin1String("flowers"))
        return Scene::Flowers;
    return Scene::Abstract;
}

} // namespace picturePainter
