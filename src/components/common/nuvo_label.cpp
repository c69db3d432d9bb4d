#include "components/common/nuvo_label.h"

#include "components/common/nuvo_wrapped_text.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace {

// The lines a label keeps for drawing: its text at the width it has, and at the one it had before a resize.
constexpr int kLabelDrawnCharacters = 16 * 1024;

constexpr Qt::TextInteractionFlags kLabelSelectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;

} // namespace

NuvoLabel::NuvoLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    setTextFormat(Qt::PlainText);
}

NuvoLabel::NuvoLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : NuvoLabel(parent, flags)
{
    setText(text);
}

NuvoLabel::~NuvoLabel() = default;

bool NuvoLabel::drawsOwnLines() const
{
    // Markup and selectable text need QLabel's text control, and a buddy's mnemonic its own drawing.
    return wordWrap() && textFormat() == Qt::PlainText && !(textInteractionFlags() & kLabelSelectable) && !buddy()
        && !text().isEmpty();
}

const NuvoWrappedText &NuvoLabel::lines() const
{
    if (!m_lines)
        m_lines = std::make_unique<NuvoWrappedText>(kLabelDrawnCharacters);
    return *m_lines;
}

void NuvoLabel::setMaximumLines(int lines)
{
    m_maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

QString NuvoLabel::shownText(int width) const
{
    return m_maxLines > 0 ? NuvoWrappedText::clamped(font(), text(), width, m_maxLines) : text();
}

QSize NuvoLabel::textExtras() const
{
    // As QLabel: margin on all sides, the indent on the side the text is aligned to (half an "x" by a frame when
    // none is set), and the contents margins.
    const QMargins margins = contentsMargins();
    int across = 2 * margin() + margins.left() + margins.right();
    int down = 2 * margin() + margins.top() + margins.bottom();
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = fontMetrics().horizontalAdvance(u'x') - 2 * margin();
    if (indentation > 0) {
        const Qt::Alignment align
            = QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            across += indentation;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            down += indentation;
    }
    return { across, down };
}

QSize NuvoLabel::ownSizeForWidth(int width) const
{
    // QLabel's own measure of a plain text (the preferred width tried at 80 average characters, then at half and a
    // quarter of it for a short text), of the lines this label draws.
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QFontMetrics metrics = fontMetrics();
    const QSize extras = textExtras();
    const bool tryWidth = width < 0;
    if (tryWidth)
        width = std::min(metrics.averageCharWidth() * 80, maximumSize().width());
    width -= extras.width();
    QSize shown = lines().size(font(), shownText(width), width);
    if (tryWidth && shown.height() < 4 * metrics.lineSpacing() && shown.width() > width / 2)
        shown = lines().size(font(), shownText(width / 2), width / 2);
    if (tryWidth && shown.height() < 2 * metrics.lineSpacing() && shown.width() > width / 4)
        shown = lines().size(font(), shownText(width / 4), width / 4);
    return (shown + extras).expandedTo(minimumSize());
}

QTextDocument *NuvoLabel::textDocument() const
{
    // QLabel keeps a text control as its child for markup and selectable text; the control owns the document.
    return findChild<QTextDocument *>();
}

void NuvoLabel::keepDocumentWrap() const
{
    QTextDocument *document = textDocument();
    if (!document)
        return;
    if (!wordWrap()) {
        m_documentStale = true;
        return;
    }
    const DocumentInputs inputs { document, text(), int(alignment()), margin(), indent(), int(textFormat()),
        int(textInteractionFlags()), wordWrap(), buddy() };
    if (m_documentStale || inputs != m_documentInputs) {
        // QLabel lays its document out again, at word boundaries, on the first measure or paint after one of these
        // changed: a measure of its own lets it do so now, before the rule is put back.
        (void)QLabel::heightForWidth(width());
        m_documentInputs = inputs;
        m_documentStale = false;
    }
    QTextOption option = document->defaultTextOption();
    if (option.wrapMode() == QTextOption::WordWrap) {
        option.setWrapMode(NuvoWrappedText::option().wrapMode());
        document->setDefaultTextOption(option);
    }
}

QSize NuvoLabel::sizeHint() const
{
    if (drawsOwnLines())
        return ownSizeForWidth(-1);
    keepDocumentWrap();
    QSize hint = QLabel::sizeHint();
    // A document asks to be as wide as its widest word, which the rule breaks: no wider than QLabel's preferred
    // width of a plain text.
    const int preferred = std::min(fontMetrics().averageCharWidth() * 80, maximumSize().width());
    if (wordWrap() && textDocument() && hint.width() > preferred)
        hint = QSize(preferred, QLabel::heightForWidth(preferred));
    return hint;
}

QSize NuvoLabel::minimumSizeHint() const
{
    if (!drawsOwnLines()) {
        keepDocumentWrap();
        QSize hint = QLabel::minimumSizeHint();
        // A document asks for its widest word, which the rule breaks: the narrowest is its widest character.
        if (const QTextDocument *document = wordWrap() ? textDocument() : nullptr) {
            const int narrowest = lines().size(font(), document->toPlainText(), 0).width() + textExtras().width();
            hint.setWidth(std::min(hint.width(), std::max(narrowest, minimumWidth())));
        }
        return hint;
    }
    // As QLabel: the narrowest width the lines allow, and the height of one line unless the preferred size is lower.
    ensurePolished();
    const QSize preferred = ownSizeForWidth(-1);
    QSize narrowest(ownSizeForWidth(0).width(), ownSizeForWidth(QWIDGETSIZE_MAX).height());
    narrowest.setHeight(std::min(narrowest.height(), preferred.height()));
    return narrowest;
}

int NuvoLabel::heightForWidth(int width) const
{
    if (drawsOwnLines())
        return ownSizeForWidth(width).height();
    keepDocumentWrap();
    return QLabel::heightForWidth(width);
}

bool NuvoLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Polish:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        m_documentStale = true;
        break;
    default:
        break;
    }
    return handled;
}

void NuvoLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsOwnLines()) {
        keepDocumentWrap();
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel draws a plain text: the frame, then the text in the contents less margin and indent.
    QPainter painter(this);
    drawFrame(&painter);
    QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align
        = QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, alignment());
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (indentation > 0) {
        if (align & Qt::AlignLeft)
            box.setLeft(box.left() + indentation);
        if (align & Qt::AlignRight)
            box.setRight(box.right() - indentation);
        if (align & Qt::AlignTop)
            box.setTop(box.top() + indentation);
        if (align & Qt::AlignBottom)
            box.setBottom(box.bottom() - indentation);
    }
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    lines().draw(&painter, box, shownText(box.width()), align);
}

void nuvoUseOwnMarkup(QLabel *label)
{
    label->setTextFormat(Qt::RichText);
}

QString nuvoPlainToolTip(const QString &text)
{
    // Escaped text no longer looks like markup and would show its entities, so the escaped form is handed over as
    // rich text that keeps every space and line break, and only where Qt would have rendered the original.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}
