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

namespace {

// A text cut to its lines keeps what fits them and ends in an ellipsis where it goes on: each line fits the width,
// the lines start the text, and a text that fits, or whose last line break is its last line, stays whole.
TEST(NuvoWrappedTextTest, AClampedTextKeepsItsFirstLinesAndEndsInAnEllipsis)
{
    const QFont font = wrappedTestFont(14);
    const int width = 200;
    const struct {
        const char *name;
        QString text;
        int maxLines;
        bool whole;
    } cases[] = {
        { "short", QStringLiteral("写一句简介 🌧️"), 2, true },
        { "two lines by a break", QStringLiteral("第一行\n第二行"), 2, true },
        { "three lines by breaks", QStringLiteral("第一行\n第二行\n第三行"), 2, false },
        { "Chinese and emoji", QStringLiteral("写字").repeated(60) + QStringLiteral("🌧️").repeated(60), 2, false },
        { "a run without spaces", wrappedUnbrokenText(), 2, false },
        { "one line of a long text", wrappedUnbrokenText().repeated(60), 1, false },
        { "all lines", wrappedUnbrokenText(), 0, true },
    };
    const QFontMetrics metrics(font);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clamped = NuvoWrappedText::clamped(font, c.text, width, c.maxLines);
        if (c.whole) {
            EXPECT_EQ(clamped, c.text);
            continue;
        }
        const QStringList lines = clamped.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.maxLines);
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << lines.last().toStdString();
        QString first = lines.first();
        if (c.maxLines == 1)
            first.chop(1);
        EXPECT_TRUE(c.text.startsWith(first)) << first.toStdString();
        // Each line fits the width: laid out again, it stays one line.
        for (const QString &line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
            EXPECT_EQ(NuvoWrappedText::measure(font, line, width).height(),
                NuvoWrappedText::measure(font, line, 100000).height()) << line.toStdString();
        }
    }
}

} // namespace
