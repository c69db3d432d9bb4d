/*
 * Shows a web page preview as a clickable card that grows from zero height once its preview
 * arrives. Showing the widget makes the holder watch; its state reaches setPreview through
 * stateChanged or a direct read, and a changed preview triggers a new layout and repaint.
 * cardHeight and paintCard are static, so others can measure and draw the same card. They walk the
 * same stack of site, title, optional description and host, so line limits and gaps must be
 * changed in both.
 */
#include "components/messages/conversation_web_preview.h"

#include "components/messages/chat_preview_text.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// The bar takes room on the left and the padding on both sides: with a bar of 4 and a padding of
// 10, a width of 300 leaves 276 for text.
int webPreviewContentWidth(int width, const ChatPreviewStyle &style)
{
    return width - style.webBarWidth - 2 * style.webPadding;
}

} // namespace

ConversationWebPreview::ConversationWebPreview(std::shared_ptr<WebPagePreviewViewModel> preview, ChatMessageLink link,
    bool mine, QColor accentColor, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(preview))
    , m_link(std::move(link))
    , m_style(ChatPreviewStyle::forBubble(mine, accentColor))
{
    setObjectName(QStringLiteral("conversation-web-preview"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The widget as context ends the connection when it is destroyed, while the shared holder may
    // live on.
    connect(m_model.get(), &StateHolderBase::stateChanged, this, [this] { setPreview(m_model->state()); });
}

ConversationWebPreview::~ConversationWebPreview() = default;

int ConversationWebPreview::cardHeight(
    const std::optional<WebPagePreview> &preview, const QString &host, int width, const ChatPreviewStyle &style)
{
    if (!preview || width <= 0)
        return 0;
    const qreal inner = webPreviewContentWidth(width, style);
    qreal height = 2 * style.webPadding + ChatPreviewText::height(preview->siteName, style.siteFont, inner, 1)
        + style.webLineGap + ChatPreviewText::height(preview->title, style.webTitleFont, inner, 2) + style.webLineGap
        + ChatPreviewText::height(host, style.smallFont, inner, 1);
    // The description brings its own line gap, so a page without one leaves no double gap before
    // the host.
    if (!preview->description.isEmpty())
        height += ChatPreviewText::height(preview->description, style.smallFont, inner, 2) + style.webLineGap;
    // Rounded up so that a fractional text height does not lose its last pixel row: 70.2 with a
    // gap of 8 gives 79.
    return style.gapAbove + qCeil(height);
}

// rect is the card itself, without the gap that cardHeight includes; paintEvent cuts the gap off
// the top before calling.
void ConversationWebPreview::paintCard(QPainter &painter, const QRect &rect, const WebPagePreview &preview,
    const QString &host, const ChatPreviewStyle &style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect), style.webRadius, style.webRadius);
    painter.fillPath(card, style.webBackground);
    // The bar is a plain rectangle; the clip gives its left corners the card's rounding.
    painter.setClipPath(card);
    painter.fillRect(QRect(rect.left(), rect.top(), style.webBarWidth, rect.height()), style.webBar);
    painter.setClipping(false);

    const qreal left = rect.left() + style.webBarWidth + style.webPadding;
    const qreal width = webPreviewContentWidth(rect.width(), style);
    qreal y = rect.top() + style.webPadding;
    painter.setPen(style.webSite);
    // Each text is laid out from y downwards, and the height that paint returns moves y to the
    // next one. The rectangles themselves have height 0.
    y += ChatPreviewText::paint(painter, QRectF(left, y, width, 0), preview.siteName, style.siteFont, 1) + style.webLineGap;
    painter.setPen(style.webTitle);
    y += ChatPreviewText::paint(painter, QRectF(left, y, width, 0), preview.title, style.webTitleFont, 2)
        + style.webLineGap;
    painter.setPen(style.webMuted);
    if (!preview.description.isEmpty())
        y += ChatPreviewText::paint(painter, QRectF(left, y, width, 0), preview.description, style.smallFont, 2)
            + style.webLineGap;
    ChatPreviewText::paint(painter, QRectF(left, y, width, 0), host, style.smallFont, 1);
    painter.restore();
}

int ConversationWebPreview::heightForWidth(int width) const
{
    return cardHeight(m_preview, m_link.uri.host(), width, m_style);
}

QSize ConversationWebPreview::sizeHint() const
{
    // At least 1, because cardHeight answers 0 for a width of 0 even when there is a preview.
    const int width = qMax(this->width(), 1);
    return QSize(width, heightForWidth(width));
}

void ConversationWebPreview::paintEvent(QPaintEvent *)
{
    if (!m_preview)
        return;
    QPainter painter(this);
    paintCard(painter, rect().adjusted(0, m_style.gapAbove, 0, 0), *m_preview, m_link.uri.host(), m_style);
}

void ConversationWebPreview::mousePressEvent(QMouseEvent *event)
{
    // A press without a preview, or with another button, never becomes a click. Accepting the
    // event keeps it from reaching the parent widget.
    m_pressed = m_preview && event->button() == Qt::LeftButton;
    event->accept();
}

void ConversationWebPreview::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs both press and release of the left button, with the release inside the widget,
    // so dragging out cancels it. The flag is cleared before the signal goes out, so a slot finds
    // no press pending.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        Q_EMIT opened(m_link);
}

void ConversationWebPreview::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_preview)
        return;
    event->accept();
    Q_EMIT actionsRequested(m_link, event->globalPos());
}

void ConversationWebPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Already watching means stateChanged keeps the card current, so a further show event must not
    // ask again.
    if (m_model->isWatching())
        return;
    m_model->setWatching(true);
    // The holder may already hold that answer (it signals changes only).
    setPreview(m_model->state());
}

void ConversationWebPreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Ending the watch also lets the next showEvent pass its isWatching check and start a new one.
    m_model->setWatching(false);
}

void ConversationWebPreview::setPreview(std::optional<WebPagePreview> preview)
{
    // An equal preview changes neither size nor pixels, so layout and repaint are skipped.
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    // The height depends on m_preview, so the parent layout has to ask for it again; update alone
    // would repaint at the old size.
    updateGeometry();
    update();
}
