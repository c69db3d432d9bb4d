#pragma once

#include <QRect>
#include <QSize>
#include <QTextOption>

#include <memory>

class QFont;
class QPainter;
class QString;

// The one rule by which the client breaks a text into lines wherever it shows text of users or the server (a
// message, a bio, a comment, a notice): at word boundaries, and inside a word where a word does not fit the line,
// so a link or a long run of letters without spaces wraps instead of running out of its box. Lines stack as
// QPainter::drawText stacks them (the font's leading between lines, each line on a whole pixel), so a text with
// break points measures as it did with Qt::TextWordWrap.
//
// An instance remembers what it laid out: the size per font, text and width, and the lines of the texts it drew
// last, so a list whose rows hold long texts lays each one out once for its width. Its owner (a delegate, a label)
// keeps it as long as it shows texts; it is used on one thread.
class NuvoWrappedText final {
public:
    // drawnCharacters bounds the lines kept for drawing, counted in the characters of their texts.
    explicit NuvoWrappedText(int drawnCharacters = 64 * 1024);
    ~NuvoWrappedText();
    NuvoWrappedText(const NuvoWrappedText &) = delete;
    NuvoWrappedText &operator=(const NuvoWrappedText &) = delete;

    // The option of the rule for a QTextLayout of one's own (lines counted or cut with an ellipsis), with the
    // horizontal flags of alignment.
    [[nodiscard]] static QTextOption option(Qt::Alignment alignment = Qt::AlignLeft);
    // The size of the text wrapped to width: its widest line and its lines' height, rounded up (an empty text is one
    // empty line). A width below 1 breaks the text as narrow as it goes (a character a line where nothing else fits).
    [[nodiscard]] static QSize measure(const QFont &font, const QString &text, int width);
    // Draws the text wrapped to the box's width in the painter's font and pen, aligned by alignment (across in
    // each line, up and down in the box) and clipped to the box, as QPainter::drawText draws.
    static void paint(QPainter *painter, const QRect &box, const QString &text,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

    // The text as its first maxLines lines at width, joined by line feeds, the last one cut with an ellipsis where
    // the text goes on; the text itself when it fits (or maxLines is below 1).
    [[nodiscard]] static QString clamped(const QFont &font, const QString &text, int width, int maxLines);

    // measure and paint, remembered.
    [[nodiscard]] QSize size(const QFont &font, const QString &text, int width) const;
    void draw(QPainter *painter, const QRect &box, const QString &text,
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) const;
    void clear();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
