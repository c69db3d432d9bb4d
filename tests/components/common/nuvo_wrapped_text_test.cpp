#include "components/common/nuvo_wrapped_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QFont wrappedTestFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// Latin runs longer than any line with Chinese between them: Chinese alone breaks between any two characters.
QString wrappedUnbrokenText()
{
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QString(180, QChar(char16_t(u'a' + i))) + QStringLiteral("服务沟通") + QStringLiteral("https://example.com/") + QString(40, QChar(u'Z'));
    return text;
}

// The rows of the image that hold a dark pixel.
int wrappedInkRows(const QImage &image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

QImage wrappedDrawn(const std::function<void(QPainter &)> &draw, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(wrappedTestFont(14));
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

// Where every word fits, a text measures as QPainter::drawText wraps it: screens whose texts have their break points
// keep their heights to the pixel.
TEST(NuvoWrappedTextTest, TextsThatFitTheirLinesMeasureAsWordWrapDoes)
{
    const QString texts[] = {
        QStringLiteral("周末一起去看海吧，顺便拍点照片。We could meet at the station at ten."),
        QStringLiteral("第一行\n第二行比第一行长一些\n\n空行之后"),
        QStringLiteral("short"),
        QString(),
    };
    for (const int pixels : { 11, 14, 16 }) {
        const QFontMetrics metrics(wrappedTestFont(pixels));
        for (const QString &text : texts) {
            for (const int width : { 90, 160, 320, 1200 }) {
                SCOPED_TRACE(QStringLiteral("%1 px, %2 wide: %3").arg(pixels).arg(width).arg(text).toStdString());
                EXPECT_EQ(NuvoWrappedText::measure(wrappedTestFont(pixels), text, width),
                    metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).size());
            }
        }
    }
}

// A word longer than the line breaks inside: no line is wider than the box and every character is drawn, where
// word-boundary wrapping draws one line running out of it.
TEST(NuvoWrappedTextTest, AWordLongerThanTheLineBreaksInsideIt)
{
    const QFont font = wrappedTestFont(14);
    const QString text = wrappedUnbrokenText();
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // A line as narrow as nothing fits holds one character, Chinese ones the widest.
    const int widestCharacter = 2 * font.pixelSize();
    for (const int width : { 1, 120, 397 }) {
        SCOPED_TRACE(width);
        const QSize size = NuvoWrappedText::measure(font, text, width);
        EXPECT_LE(size.width(), std::max(width, widestCharacter));
        // The lines hold the whole text: at least its natural width over the line's, in lines.
        EXPECT_GE(size.height(), int(natural / std::max(width, widestCharacter)) * lineSpacing);
    }
    const QSize size = NuvoWrappedText::measure(font, text, 397);
    const QImage drawn = wrappedDrawn(
        [&](QPainter &painter) { NuvoWrappedText::paint(&painter, QRect(QPoint(), size), text); }, size + QSize(0, 40));
    // Ink down to the last line, and none below the box.
    EXPECT_GE(wrappedInkRows(drawn.copy(0, size.height() - lineSpacing, size.width(), lineSpacing)), lineSpacing / 3);
    EXPECT_EQ(wrappedInkRows(drawn.copy(0, size.height(), drawn.width(), 40)), 0);
}

// What an instance remembers is what it would lay out afresh: the same sizes, and the same pixels at any alignment,
// also after its store was cleared or the text changed by one character.
TEST(NuvoWrappedTextTest, RememberedLinesMeasureAndDrawAsFreshOnes)
{
    NuvoWrappedText lines(4096);
    const QFont font = wrappedTestFont(14);
    const QString text = wrappedUnbrokenText();
    const QString other = QString(text).replace(text.size() - 1, 1, QLatin1Char('X'));
    const QRect box(10, 6, 300, NuvoWrappedText::measure(font, text, 300).height());
    for (const Qt::Alignment alignment : { Qt::AlignLeft | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignBottom }) {
        SCOPED_TRACE(int(alignment));
        for (int round = 0; round < 2; ++round) {
            for (const QString &shown : { text, other }) {
                EXPECT_EQ(lines.size(font, shown, 300), NuvoWrappedText::measure(font, shown, 300));
                const QImage fresh = wrappedDrawn(
                    [&](QPainter &painter) { NuvoWrappedText::paint(&painter, box, shown, alignment); }, box.size() + QSize(20, 12));
                const QImage remembered = wrappedDrawn(
                    [&](QPainter &painter) { lines.draw(&painter, box, shown, alignment); }, box.size() + QSize(20, 12));
                EXPECT_EQ(remembered, fresh);
            }
            lines.clear();
        }
    }
}

} // namespace
