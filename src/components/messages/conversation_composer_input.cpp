/*
 * A plain text field kept in step with the mention controller in both directions. Edits, caret
 * moves and selection changes are pushed to it, and its valueChanged signal pulls text and
 * selection back; m_syncing stops either direction from setting off the other. After each exchange
 * the highlighter compares the controller's mentions with those shown. The field also sets its own
 * height from the laid-out lines, between the style's minimum and maximum, and paints its own hint
 * while empty.
 */
#include "components/messages/conversation_composer_input.h"

#include "components/messages/conversation_composer_style.h"
#include "constants/theme/nuvo_css.h"
#include "utils/unicode/im_emoji_editing.h"
#include "viewmodels/messages/conversation_mention_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace {

// Draws the controller's mentions semi-bold in the accent colour on a faint tint.
class ComposerMentionHighlighter final : public QSyntaxHighlighter {
public:
    // The document becomes the highlighter's parent and deletes it.
    ComposerMentionHighlighter(ConversationMentionController *controller, QTextDocument *document)
        : QSyntaxHighlighter(document)
        , m_controller(controller)
    {
    }

    // Called after each push, including plain caret moves, so the comparison saves formatting the
    // whole document again when the mentions are the same.
    void refreshIfChanged()
    {
        const QList<ImMentionEntity> mentions = m_controller ? m_controller->highlightedMentions() : QList<ImMentionEntity>();
        if (mentions == m_shown)
            return;
        m_shown = mentions;
        rehighlight();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        const ConversationComposerStyle &style = ConversationComposerStyle::standard();
        QTextCharFormat format;
        format.setFontWeight(QFont::DemiBold);
        format.setForeground(style.mentionHighlightText);
        format.setBackground(style.mentionHighlightBackground);
        // Mention offsets count from the start of the document, while setFormat counts from the
        // start of the block, so each mention is clipped to the block and shifted. With a block at
        // 10 holding 8 characters, a mention at 15 of length 6 is cut to 15 to 18 and formatted as
        // start 5, count 3. Mentions outside the block give an empty range and are skipped.
        const qint64 blockStart = currentBlock().position();
        const qint64 blockEnd = blockStart + text.size();
        for (const ImMentionEntity &mention : std::as_const(m_shown)) {
            const qint64 start = std::max(blockStart, mention.offset);
            const qint64 end = std::min(blockEnd, mention.offset + mention.length);
            if (start < end)
                setFormat(int(start - blockStart), int(end - start), format);
        }
        if (style.emojiFamily.isEmpty())
            return;
        for (const auto &[start, end] : imEmojiRanges(text)) {
            // Goes one character at a time because an emoji range may cross a mention's edge: each
            // character keeps the format set above and changes only its font family.
            for (int i = start; i < end; ++i) {
                QTextCharFormat emoji = this->format(i);
                emoji.setFontFamilies(QStringList { style.emojiFamily });
                setFormat(i, 1, emoji);
            }
        }
    }

private:
    QPointer<ConversationMentionController> m_controller;
    QList<ImMentionEntity> m_shown;
};

} // namespace

ConversationComposerInput::ConversationComposerInput(ConversationMentionController *controller, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_controller(controller)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setObjectName(QStringLiteral("im_text_input"));
    // Drawn by paintEvent on one line with an ellipsis: Qt's own placeholder wraps and is cut off at one line.
    m_hint = QStringLiteral("输入消息… Enter 发送 · Shift+Enter 换行 · Esc 关闭/取消");
    setAccessibleDescription(m_hint);
    setFont(style.input.font);
    setFrameShape(QFrame::NoFrame);
    // The application style sheet underlines text fields; this one sits in the composer's rounded frame.
    setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; padding: 0; margin: 0; background: transparent; }"));
    // Tab moves the focus on and does not insert a tab character.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The layout must not stretch the field vertically, as updateHeight decides its height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, style.input.color);
    colors.setColor(QPalette::PlaceholderText, style.inputHint);
    setPalette(colors);
    viewport()->setAutoFillBackground(false);
    // Must exist before pullFromController runs below, because that method uses it.
    m_highlighter = new ComposerMentionHighlighter(controller, document());

    connect(this, &QPlainTextEdit::textChanged, this, &ConversationComposerInput::pushToController);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ConversationComposerInput::pushToController);
    connect(this, &QPlainTextEdit::selectionChanged, this, &ConversationComposerInput::pushToController);
    connect(this, &QPlainTextEdit::textChanged, this, &ConversationComposerInput::updateHeight);
    if (controller)
        connect(controller, &ConversationMentionController::valueChanged, this, &ConversationComposerInput::pullFromController);
    pullFromController();
    updateHeight();
}

// Anchor and position are passed on separately, which keeps the direction of a selection: dragging
// back from 5 to 2 gives base 5 and extent 2.
void ConversationComposerInput::pushToController()
{
    if (m_syncing || !m_controller)
        return;
    const QTextCursor cursor = textCursor();
    ImTextEditingValue value;
    value.text = toPlainText();
    value.selectionBase = cursor.anchor();
    value.selectionExtent = cursor.position();
    // setValue may emit valueChanged; with the flag up, pullFromController returns and leaves the
    // text and caret being edited alone.
    m_syncing = true;
    m_controller->setValue(value);
    m_syncing = false;
    // The cast relies on the constructor, which stores exactly this type in m_highlighter.
    static_cast<ComposerMentionHighlighter *>(m_highlighter)->refreshIfChanged();
}

void ConversationComposerInput::pullFromController()
{
    if (m_syncing || !m_controller)
        return;
    const ImTextEditingValue &value = m_controller->value();
    // Replacing the text and moving the cursor emit the signals that pushToController listens to.
    // Without the flag, a half-applied state, new text with the old caret, would be written back
    // over the controller's value.
    m_syncing = true;
    // Equal text is left alone, so a change of selection only adds no undo step.
    if (toPlainText() != value.text) {
        // Replaced through a cursor, not setPlainText, so the user can still undo an emoji or a mention.
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.insertText(value.text);
    }
    const int length = int(value.text.size());
    // If either end is negative or past the text, the caret goes to the end: for 5 characters and
    // a base of -1, both ends become 5.
    const bool usable = value.selectionBase >= 0 && value.selectionExtent >= 0 && value.selectionBase <= length
        && value.selectionExtent <= length;
    QTextCursor cursor = textCursor();
    cursor.setPosition(usable ? value.selectionBase : length);
    cursor.setPosition(usable ? value.selectionExtent : length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    m_syncing = false;
    static_cast<ComposerMentionHighlighter *>(m_highlighter)->refreshIfChanged();
}

void ConversationComposerInput::inputMethodEvent(QInputMethodEvent *event)
{
    // Text still being composed by an input method is not in the document, which may therefore
    // count as empty. This flag keeps the hint from being painted over it.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void ConversationComposerInput::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!document()->isEmpty() || m_composing)
        return;
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    // A scroll area's content is drawn on its viewport, so the painter opens on that and not on
    // the widget itself.
    QPainter painter(viewport());
    painter.setPen(style.inputHint);
    const QRect area = viewport()->rect().adjusted(int(document()->documentMargin()), 0, 0, 0);
    // Taking the first block's rectangle, moved by the scroll offset, puts the hint on the line
    // where typed text will appear.
    const QRectF firstLine = blockBoundingGeometry(document()->begin()).translated(contentOffset());
    painter.drawText(QRect(area.left(), int(firstLine.top()), area.width(), int(std::ceil(firstLine.height()))),
        Qt::AlignLeft | Qt::AlignVCenter, fittedHint(m_hint, fontMetrics(), area.width()));
}

// Drops whole segments from the end until the rest fits, so a narrow field first loses the Esc
// part and then the Shift+Enter part. The first segment is kept and gets an ellipsis if it is too
// wide even alone.
QString ConversationComposerInput::fittedHint(const QString &hint, const QFontMetrics &metrics, int width)
{
    static const QString kSeparator = QStringLiteral(" · ");
    QStringList segments = hint.split(kSeparator);
    while (segments.size() > 1 && metrics.horizontalAdvance(segments.join(kSeparator)) > width)
        segments.removeLast();
    return metrics.elidedText(segments.join(kSeparator), Qt::ElideRight, width);
}

// While read-only, a press is only reported and accepted; it neither moves the caret nor starts a
// selection.
void ConversationComposerInput::mousePressEvent(QMouseEvent *event)
{
    if (isReadOnly()) {
        Q_EMIT pressedWhileReadOnly();
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

// A new width can wrap the text differently, so the height is worked out again once the base class
// has handled the resize.
void ConversationComposerInput::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

// Rounds up once after multiplying, so fractions don't add up per line: 3 lines of 19.2 make 57.6,
// hence 58, plus the margins and 2 pixels.
int ConversationComposerInput::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins();
    return int(std::ceil(lines * sampleLineHeight())) + margins.top() + margins.bottom() + 2;
}

qreal ConversationComposerInput::sampleLineHeight() const
{
    // A line with Chinese text and an emoji is taller than the Latin font's own spacing: measure one.
    QTextLayout layout(QStringLiteral("中A") + QChar(0x2764) + QChar(0xFE0F), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // The font's own spacing is the lower bound, and it is also the result if no line could be
    // created.
    return std::max<qreal>(fontMetrics().lineSpacing(), line.isValid() ? line.height() : 0);
}

// Counts lines as shown, so a wrapped paragraph counts more than once. Both loops stop at
// inputMaxLines: with a maximum of 5, paragraphs of 2 and 6 lines add 2 and 3, and the rest is
// reached by scrolling.
void ConversationComposerInput::updateHeight()
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    int lines = 0;
    qreal laidOut = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < style.inputMaxLines; block = block.next()) {
        const QTextLayout *layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block without laid-out lines still takes up one line, so it is counted with the sample
        // height.
        if (count == 0) {
            ++lines;
            laidOut += sampleLineHeight();
            continue;
        }
        for (int i = 0; i < count && lines < style.inputMaxLines; ++i, ++lines)
            laidOut += std::max(layout->lineAt(i).height(), sampleLineHeight());
    }
    const int height = std::max(heightForLines(style.inputMinLines), int(std::ceil(laidOut)) + contentsMargins().top()
            + contentsMargins().bottom() + 2);
    // setFixedHeight causes another resizeEvent, which calls this method again; the comparison
    // ends that cycle once the height is right.
    if (height != this->height())
        setFixedHeight(height);
}

// Suggests a single line; the height in use is the fixed one from updateHeight, which overrides
// the hint.
QSize ConversationComposerInput::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), heightForLines(1));
}

// The small width lets the layout shrink the field well below the base class's preferred width.
QSize ConversationComposerInput::minimumSizeHint() const
{
    return QSize(40, heightForLines(1));
}
