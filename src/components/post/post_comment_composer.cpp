/*
 * Lays out and drives a comment bar: a reply row hidden until a target is set, a text field that
 * grows with its lines, and a send button whose icon gives way to a spinner. An edit by the user
 * passes through onTextChanged, which trims the text, refits the field and the button, and then
 * reports the result with textEdited. Text set through setText gets the same refits but isn't
 * reported. Nothing is sent here: a click on the button or Enter only emits sendRequested, and
 * setSubmitting switches the button to its busy look and back.
 */
#include "components/post/post_comment_composer.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/post/post_comment_style.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

PostCommentComposer::PostCommentComposer(QWidget *parent)
    : QWidget(parent)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    setObjectName(QStringLiteral("post-comment-composer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(s.paddingH, s.composerPadding, s.paddingH, s.composerPadding);
    layout->setSpacing(6);

    m_replyRow = new QWidget;
    auto *replyLayout = new QHBoxLayout(m_replyRow);
    replyLayout->setContentsMargins(0, 0, 0, 0);
    m_replyLabel = new NuvoLabel;
    m_replyLabel->setObjectName(QStringLiteral("post-comment-reply-target"));
    m_replyLabel->setFont(s.small.font);
    m_replyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(s.muted.name()));
    // Ignored makes the layout disregard the label's text width, so a long author name can't widen
    // the whole bar.
    m_replyLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cancelReply = new QToolButton;
    m_cancelReply->setObjectName(QStringLiteral("post-comment-cancel-reply"));
    m_cancelReply->setToolTip(QStringLiteral("取消回复"));
    m_cancelReply->setAutoRaise(true);
    m_cancelReply->setIcon(NuvoIcons::icon(NuvoIconShape::Close, s.muted, 14));
    replyLayout->addWidget(m_replyLabel, 1);
    replyLayout->addWidget(m_cancelReply);
    m_replyRow->hide();
    layout->addWidget(m_replyRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QPlainTextEdit;
    m_field->setObjectName(QStringLiteral("post-comment-field"));
    m_field->setPlaceholderText(QStringLiteral("写下你的评论..."));
    m_field->setFont(s.body.font);
    m_field->setTabChangesFocus(true);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: %2px; padding: 4px 10px; }")
                               .arg(s.fieldFill.name())
                               .arg(s.composerRadius));
    // The field grows with its text up to the line limit; only a text beyond the limit scrolls (updateFieldHeight),
    // and a one-line field scrolls sideways with its cursor, without a bar.
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sees key presses before the field does, which is how Enter can send instead of
    // inserting a line break.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_send = new QToolButton;
    m_send->setObjectName(QStringLiteral("post-comment-send"));
    m_send->setToolTip(QStringLiteral("发送"));
    m_send->setFixedSize(s.sendSize, s.sendSize);
    m_send->setIconSize(QSize(18, 18));
    m_send->setIcon(NuvoIcons::icon(NuvoIconShape::Send, s.onAccent, 18));
    // A child of the button, placed by hand with half of the leftover on each side: a 16 px
    // spinner in a 36 px button would sit at (10, 10).
    m_spinner = new NuvoSpinner(s.spinnerSize, 2, s.onAccent, m_send);
    m_spinner->move((s.sendSize - s.spinnerSize) / 2, (s.sendSize - s.spinnerSize) / 2);
    m_spinner->hide();
    row->addWidget(m_send, 0, Qt::AlignBottom);
    layout->addLayout(row);

    connect(m_field, &QPlainTextEdit::textChanged, this, &PostCommentComposer::onTextChanged);
    connect(m_send, &QToolButton::clicked, this, &PostCommentComposer::sendRequested);
    connect(m_cancelReply, &QToolButton::clicked, this, &PostCommentComposer::cancelReplyRequested);
    // No text change has happened yet, so the starting height and the disabled button are set
    // here.
    updateFieldHeight();
    updateSend();
}

void PostCommentComposer::setText(const QString &text)
{
    if (m_field->toPlainText() == text)
        return;
    // setPlainText emits textChanged at once. The flag makes onTextChanged skip it, so text set by
    // code isn't reported as an edit and the corrections made in onTextChanged don't call it
    // again.
    m_applying = true;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
    m_applying = false;
    updateFieldHeight();
    updateSend();
}

QString PostCommentComposer::text() const
{
    return m_field->toPlainText();
}

void PostCommentComposer::setReplyTarget(const std::optional<QString> &authorName)
{
    m_replying = authorName.has_value();
    m_replyRow->setVisible(m_replying);
    if (authorName) {
        const QString text = QStringLiteral("回复 ") + *authorName;
        // Cut at the label's width at this moment, but at no less than 120 px, because the width
        // may not be settled before the first layout. The tooltip keeps the whole text.
        m_replyLabel->setText(m_replyLabel->fontMetrics().elidedText(text, Qt::ElideRight, std::max(m_replyLabel->width(), 120)));
        m_replyLabel->setToolTip(nuvoPlainToolTip(text));
    }
    m_field->setPlaceholderText(m_replying ? QStringLiteral("回复评论...") : QStringLiteral("写下你的评论..."));
}

void PostCommentComposer::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_spinner->setVisible(submitting);
    m_send->setIcon(submitting ? QIcon() : NuvoIcons::icon(NuvoIconShape::Send, PostCommentStyle::standard().onAccent, 18));
    updateSend();
}

void PostCommentComposer::setMaximumLines(int lines)
{
    // Zero or a negative limit counts as one line. At one line wrapping is off, so a long text
    // stays on that line instead of wrapping onto lines that don't fit.
    m_maxLines = std::max(lines, 1);
    m_field->setLineWrapMode(m_maxLines == 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    updateFieldHeight();
}

void PostCommentComposer::setFieldFocus(bool focused)
{
    if (focused)
        m_field->setFocus(Qt::OtherFocusReason);
    else if (m_field->hasFocus())
        m_field->clearFocus();
}

void PostCommentComposer::onTextChanged()
{
    if (m_applying)
        return;
    // The local text follows each correction, so the one textEdited at the end carries the final
    // text: "a", a line break and "b" pasted into a one-line field are reported once, as "ab". A
    // correction leaves the cursor at the end, because it goes through setText.
    QString text = m_field->toPlainText();
    if (m_maxLines == 1 && text.contains(QLatin1Char('\n'))) {
        text.remove(QLatin1Char('\n'));
        setText(text);
    }
    // The field counts what the user sees as characters; the send step counts UTF-16 units.
    if (Text::graphemeLength(text) > kVisibleCharacterLimit) {
        text = Text::truncateGraphemes(text, kVisibleCharacterLimit);
        setText(text);
    }
    updateFieldHeight();
    updateSend();
    Q_EMIT textEdited(text);
}

void PostCommentComposer::updateSend()
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const bool enabled = !Text::isBlank(m_field->toPlainText()) && !m_submitting;
    m_send->setEnabled(enabled);
    // While submitting, the button is disabled but keeps its active fill, since the spinner on it
    // is drawn in the same color as the send icon.
    m_send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                              .arg((enabled || m_submitting ? s.sendFill : s.sendDisabled).name(QColor::HexArgb))
                              .arg(s.sendSize / 2));
}

void PostCommentComposer::updateFieldHeight()
{
    // A line of Chinese text is as tall as the fallback font that draws it, taller than the field font's own
    // line spacing; measured on a line that mixes both.
    QTextLayout sample(QStringLiteral("国Ag"), m_field->font());
    sample.beginLayout();
    const QTextLine line = sample.createLine();
    sample.endLayout();
    const int lineHeight = std::max(QFontMetrics(m_field->font()).lineSpacing(), int(std::ceil(line.height())));
    // The plain text layout measures its document in lines.
    const int needed = std::max(int(m_field->document()->size().height()), 1);
    // With a limit of 4, a text of 6 lines gets the height of 4 and a scroll bar; an empty text
    // still gets the height of 1.
    const int lines = std::min(needed, m_maxLines);
    // What the field draws around its viewport (frame and the style sheet's padding) as laid out; before its
    // first layout, the padding of the style sheet.
    const int viewport = m_field->viewport()->height();
    // The 8 is the style sheet's 4 px of padding at the top plus 4 px at the bottom.
    const int chrome = m_field->isVisible() && viewport > 0 ? m_field->height() - viewport : 8 + 2 * m_field->frameWidth();
    // The plain text edit scrolls once its lines and one document margin leave less than a pixel spare.
    const int margins = 2 * int(std::ceil(m_field->document()->documentMargin())) + 1;
    m_field->setFixedHeight(lineHeight * lines + margins + chrome);
    m_field->setVerticalScrollBarPolicy(needed > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool PostCommentComposer::eventFilter(QObject *watched, QEvent *event)
{
    // Until the field is visible its surroundings are only estimated; once shown they can be
    // measured, so the height is worked out again.
    if (watched == m_field && event->type() == QEvent::Show)
        updateFieldHeight();
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In one-line mode Shift+Enter sends as well. Returning true ends the event here, so the
        // field inserts no line break.
        if (enter && (m_maxLines == 1 || !(key->modifiers() & Qt::ShiftModifier))) {
            Q_EMIT sendRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PostCommentComposer::paintEvent(QPaintEvent *)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), s.surface);
    painter.fillRect(QRect(0, 0, width(), 1), s.divider);
}
