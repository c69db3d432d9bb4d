/*
 * Shows text in a fixed number of lines as HTML, with the keyword's matches styled and an ellipsis
 * where the text is cut. render() measures the lines for one width, finds the end of what fits and
 * builds the markup from that prefix. It runs once at construction with a provisional width and
 * again when a resize brings a different one.
 */
#include "components/search/search_highlighted_label.h"

#include "components/common/nuvo_wrapped_text.h"
#include "components/search/search_style.h"
#include "viewmodels/search/search_result_text.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextLayout>

SearchHighlightedLabel::SearchHighlightedLabel(const QString &text, const QString &keyword, int maxLines,
    const QFont &font, const QColor &color, QWidget *parent)
    : NuvoLabel(parent)
    , m_text(text)
    , m_keyword(keyword.trimmed())
    , m_maxLines(std::max(1, maxLines))
    , m_color(color)
{
    setFont(font);
    nuvoUseOwnMarkup(this);
    setWordWrap(m_maxLines > 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With a line spacing of 18 and 2 lines the label is 38 pixels high, however short the text
    // is.
    setFixedHeight(QFontMetrics(font).lineSpacing() * m_maxLines + 2);
    render(200);
}

QSize SearchHighlightedLabel::sizeHint() const
{
    return { 120, height() };
}

QSize SearchHighlightedLabel::minimumSizeHint() const
{
    return { 40, height() };
}

void SearchHighlightedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The line breaks depend on the width alone, so a change of height needs no new layout.
    if (event->size().width() != m_renderedWidth)
        render(event->size().width());
}

void SearchHighlightedLabel::render(int width)
{
    m_renderedWidth = width;
    const QFontMetrics metrics(font());
    // One character replaces one, so positions here match those in m_text.
    const QString single = QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The lines the text takes at this width; the last one shown is cut with an ellipsis when more follow.
    QTextLayout layout(single, font());
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    qsizetype shownEnd = single.size();
    int lines = 0;
    bool cut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        ++lines;
        if (lines == m_maxLines) {
            const qsizetype end = line.textStart() + line.textLength();
            if (end < single.size()) {
                const QString rest = single.mid(line.textStart());
                const QString elided = metrics.elidedText(rest, Qt::ElideRight, std::max(1, width));
                // The last character of the elided text is the ellipsis itself. If this line
                // starts at 20 and the elided text has 8 characters, 7 of them are real and
                // shownEnd is 27.
                shownEnd = line.textStart() + std::max<qsizetype>(0, elided.size() - 1);
                cut = true;
            }
            break;
        }
    }
    layout.endLayout();
    const QString prefix = single.left(shownEnd);
    m_shown = cut ? prefix + QStringLiteral("…") : prefix;
    const SearchStyle &s = SearchStyle::standard();
    QString html;
    qsizetype at = 0;
    for (const searchResultText::Stretch &stretch : searchResultText::highlights(single, m_keyword)) {
        // A match may reach past the cut: with a prefix of 27 characters, one at 25 of length 4 is
        // drawn from 25 to 27. The first match wholly outside ends the loop, which relies on the
        // stretches coming in ascending order.
        const qsizetype start = std::min(stretch.start, prefix.size());
        const qsizetype end = std::min(stretch.start + stretch.length, prefix.size());
        if (end <= start)
            break;
        // Each piece is escaped after it is cut out, so a "<" in the text is shown rather than
        // parsed and the positions still count plain characters.
        html += prefix.mid(at, start - at).toHtmlEscaped();
        html += QStringLiteral("<span style=\"font-weight:%1; color:%2;\">%3</span>")
                    .arg(s.highlightWeight)
                    .arg(s.highlight.name(), prefix.mid(start, end - start).toHtmlEscaped());
        at = end;
    }
    html += prefix.mid(at).toHtmlEscaped();
    if (cut)
        html += QStringLiteral("…");
    setText(QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(m_color.name(), html));
}
