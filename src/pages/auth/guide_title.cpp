/*
 * Lays out a title and a subtitle as two QTextDocuments and paints them one under the other. The
 * constructor builds both documents; relayout() wraps them to the width left between the side
 * insets, and heightForWidth(), resizeEvent() and paintEvent() all go through it, so measuring and
 * painting use the same wrapping. Insets change the measured height, whereas the tilt affects
 * painting alone.
 */
#include "pages/auth/guide_title.h"

#include "pages/auth/intro_guide_style.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

void setFixedLineHeight(QTextDocument &document, qreal lineHeight)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
}

std::unique_ptr<QTextDocument> plainDocument(const QString &text, const NuvoTextStyle &style)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setDefaultFont(style.font);
    QTextCursor cursor(document.get());
    QTextCharFormat format;
    format.setForeground(style.color);
    cursor.insertText(text, format);
    return document;
}

} // namespace

GuideTitle::GuideTitle(const QList<QList<GuideTitleRun>> &lines, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(titleDocument(lines))
    , m_subtitle(plainDocument(subtitle, IntroGuideStyle::standard().subtitle))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Both documents exist by now, so plainTitle() can read the title back, with its lines
    // separated by newlines.
    setAccessibleName(plainTitle() + QLatin1Char('\n') + subtitle);
}

// Defined here, where QTextDocument is a complete type, because the header only forward declares
// it and unique_ptr needs the full type to delete it.
GuideTitle::~GuideTitle() = default;

std::unique_ptr<QTextDocument> GuideTitle::titleDocument(const QList<QList<GuideTitleRun>> &lines)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    QFont font = style.title.font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.titleLetterSpacing);
    document->setDefaultFont(font);
    QTextCursor cursor(document.get());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A new document already holds one empty block, so the first line goes into that one and
        // only later lines add a block.
        if (i > 0)
            cursor.insertBlock();
        for (const GuideTitleRun &run : lines[i]) {
            QTextCharFormat format;
            format.setFont(font);
            format.setForeground(run.highlighted ? style.titleHighlight : style.title.color);
            cursor.insertText(run.text, format);
        }
    }
    // Comes after all the text is inserted, since it formats the blocks that exist at the time of
    // the call.
    setFixedLineHeight(*document, style.title.pixelSize() * style.titleLineHeight);
    return document;
}

void GuideTitle::setInsets(int side, int vertical)
{
    if (side == m_sideInset && vertical == m_verticalInset)
        return;
    m_sideInset = side;
    m_verticalInset = vertical;
    // The insets are part of heightForWidth(), so the parent layout has to measure again;
    // setTilted() needs only a repaint.
    updateGeometry();
    update();
}

void GuideTitle::setTilted(bool tilted)
{
    if (tilted == m_tilted)
        return;
    m_tilted = tilted;
    update();
}

QString GuideTitle::plainTitle() const
{
    return m_title->toPlainText();
}

QString GuideTitle::subtitle() const
{
    return m_subtitle->toPlainText();
}

void GuideTitle::relayout(int width) const
{
    const qreal textWidth = std::max(0, width - 2 * m_sideInset);
    // qFuzzyCompare() is unreliable when a value is 0, hence the + 1 on both sides. A new document
    // has a text width of -1, which never matches, so the first call always wraps. Checking the
    // title is enough because both widths are set together.
    if (!qFuzzyCompare(m_title->textWidth() + 1, textWidth + 1)) {
        m_title->setTextWidth(textWidth);
        m_subtitle->setTextWidth(textWidth);
    }
}

int GuideTitle::heightForWidth(int width) const
{
    relayout(width);
    const qreal content = m_title->size().height() + IntroGuideStyle::standard().titleSubtitleGap
        + m_subtitle->size().height();
    return int(std::ceil(content)) + 2 * m_verticalInset;
}

QSize GuideTitle::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : int(IntroGuideStyle::standard().maxWidth);
    return QSize(width, heightForWidth(width));
}

void GuideTitle::resizeEvent(QResizeEvent *)
{
    relayout(width());
}

void GuideTitle::paintEvent(QPaintEvent *)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    // A layout may have asked heightForWidth() about some other width, which leaves the documents
    // wrapped to that one; this restores the real width before drawing.
    relayout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_tilted) {
        const QPointF centre = QRectF(rect()).center();
        // Moves the origin to the centre, turns, and moves back, so the block rotates about its
        // middle and not its top left corner.
        painter.translate(centre);
        painter.rotate(style.titleTiltDegrees);
        painter.translate(-centre);
    }
    painter.translate(m_sideInset, m_verticalInset);
    m_title->drawContents(&painter);
    // Adds to the inset translation above, so the subtitle starts below the title at the same left
    // edge.
    painter.translate(0, m_title->size().height() + style.titleSubtitleGap);
    m_subtitle->drawContents(&painter);
}
