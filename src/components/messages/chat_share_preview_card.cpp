/*
 * Paints a shared item as a card with title, subtitle, footer and an optional thumbnail, and
 * reports taps and menu requests as signals. What it shows is resolved from the share given at
 * construction together with what the view model has fetched. Showing the card starts the watching
 * if a fetch is needed, and hiding it stops it; each state change passes through setFetched, which
 * replaces the content and repaints only on a real difference. Texts are painted directly, while
 * the thumbnail is a child widget placed over the room that paintCard leaves free.
 */
#include "components/messages/chat_share_preview_card.h"

#include "components/common/nuvo_thumbnail_image.h"
#include "components/messages/chat_preview_text.h"
#include "utils/image_urls.h"
#include "viewmodels/messages/chat_share_preview_view_model.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// For a 300 px card with the default sizes, this gives 300 - 24 - (8 + 56) = 212 with a thumbnail
// and 276 without. On a very narrow card it can fall to zero or below, and then no text line is
// drawn.
int shareCardTextWidth(int width, bool thumbnail, const ChatPreviewStyle &style)
{
    const int reserved = thumbnail ? style.shareThumbnailGap + style.shareThumbnail : 0;
    return width - 2 * style.sharePadding - reserved;
}

// The title and subtitle boxes are always two lines high, so cards of one list line up.
int shareCardRowHeight(const ChatPreviewStyle &style)
{
    const qreal text = 2 * ChatPreviewText::lineHeight(style.shareTitleFont) + style.shareTextGap
        + 2 * ChatPreviewText::lineHeight(style.shareSubtitleFont);
    // With title lines of 17 px and subtitle lines of 15 px the text needs 34 + 4 + 30 = 68, more
    // than the 56 of the thumbnail; with smaller fonts the thumbnail sets the height.
    return qMax(qCeil(text), style.shareThumbnail);
}

} // namespace

ChatSharePreviewCard::ChatSharePreviewCard(std::shared_ptr<ChatSharePreviewViewModel> preview,
    ChatShareReference reference, std::optional<ImContentShare> share, bool mine, QWidget *parent)
    : QWidget(parent)
    , m_preview(std::move(preview))
    , m_reference(std::move(reference))
    , m_share(std::move(share))
    , m_style(ChatPreviewStyle::forBubble(mine))
{
    setObjectName(QStringLiteral("chat-share-preview-card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_thumbnail = new NuvoThumbnailImage(this);
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set before resolving, so that a share which needs a fetch is resolved as loading from the
    // start, before the card is first shown.
    m_fetched.loading = ChatSharePreviewCardContent::needsFetch(m_share);
    m_content = ChatSharePreviewCardContent::resolve(m_share, m_fetched);
    placeThumbnail();
    if (m_preview) {
        // With the card as context object, the connection ends when the card is destroyed, even if
        // others still hold the view model.
        connect(m_preview.get(), &StateHolderBase::stateChanged, this, [this] { setFetched(m_preview->state()); });
    }
}

ChatSharePreviewCard::~ChatSharePreviewCard() = default;

// The content plays no part: the height follows from the style alone. That is why setFetched can
// swap the content with a mere repaint and no new layout; a height that depended on the content
// would need updateGeometry there.
int ChatSharePreviewCard::cardHeight(const ChatSharePreviewCardContent &, const ChatPreviewStyle &style)
{
    return 2 * style.sharePadding + shareCardRowHeight(style) + style.shareFooterGap
        + qCeil(ChatPreviewText::lineHeight(style.shareFooterFont));
}

QRect ChatSharePreviewCard::thumbnailRect(const QRect &rect, const ChatPreviewStyle &style)
{
    const int side = style.shareThumbnail;
    const int top = style.sharePadding + (shareCardRowHeight(style) - side) / 2;
    // QRect::right() is left + width - 1, hence the + 1. In a 300 px wide card at x = 0 the
    // thumbnail starts at 300 - 12 - 56 = 232 and ends 12 px before the edge.
    return QRect(rect.right() + 1 - style.sharePadding - side, rect.top() + top, side, side);
}

void ChatSharePreviewCard::paintCard(QPainter &painter, const QRect &rect, const ChatSharePreviewCardContent &content,
    const ChatPreviewStyle &style, bool highlighted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect), style.shareRadius, style.shareRadius);
    painter.fillPath(card, style.shareBackground);
    if (highlighted)
        painter.fillPath(card, style.shareHover);

    // The room is reserved as soon as there is an address, the same test placeThumbnail uses to
    // show the child, so the text does not shift when the picture arrives.
    const bool thumbnail = !content.thumbnailUrl.isEmpty();
    const qreal left = rect.left() + style.sharePadding;
    const qreal width = shareCardTextWidth(rect.width(), thumbnail, style);
    qreal y = rect.top() + style.sharePadding;
    painter.setPen(style.shareTitle);
    ChatPreviewText::paint(painter, QRectF(left, y, width, 0), content.title, style.shareTitleFont, 2);
    // Moves on by two full title lines even if the title filled only one, which keeps the subtitle
    // at the same height on each card. The height returned by paint is therefore not used.
    y += 2 * ChatPreviewText::lineHeight(style.shareTitleFont) + style.shareTextGap;
    painter.setPen(style.shareSubtitle);
    ChatPreviewText::paint(painter, QRectF(left, y, width, 0), content.subtitle, style.shareSubtitleFont, 2);
    // Counted from the card's top rather than from the subtitle, because the row may be taller
    // than the text when the thumbnail sets its height. The footer lies below the thumbnail and so
    // gets the full inner width.
    y = rect.top() + style.sharePadding + shareCardRowHeight(style) + style.shareFooterGap;
    painter.setPen(style.shareFooter);
    ChatPreviewText::paint(painter, QRectF(left, y, rect.width() - 2 * style.sharePadding, 0), content.footer,
        style.shareFooterFont, 1);
    painter.restore();
}

int ChatSharePreviewCard::heightForWidth(int) const
{
    return cardHeight(m_content, m_style);
}

QSize ChatSharePreviewCard::sizeHint() const
{
    return QSize(qMax(width(), 1), heightForWidth(width()));
}

QSize ChatSharePreviewCard::minimumSizeHint() const
{
    return QSize(2 * m_style.sharePadding + m_style.shareThumbnail, heightForWidth(0));
}

void ChatSharePreviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect card = rect();
    paintCard(painter, card, m_content, m_style, m_hovered || m_pressed);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style.shareFocus, m_style.focusWidth));
        // A stroke is centred on its path; moving the path in by half the pen width, 1 px for a 2
        // px ring, keeps the ring inside the widget instead of cut off at its edge.
        const qreal inset = m_style.focusWidth / 2.0;
        painter.drawRoundedRect(QRectF(card).adjusted(inset, inset, -inset, -inset), m_style.shareRadius,
            m_style.shareRadius);
    }
}

void ChatSharePreviewCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeThumbnail();
}

// Has to run after each change of content or size: the address decides whether the child is
// visible, and its place is measured from the right edge. The constructor's call works with a
// provisional size, which resizeEvent later corrects.
void ChatSharePreviewCard::placeThumbnail()
{
    const QString url = m_content.thumbnailUrl;
    m_thumbnail->setVisible(!url.isEmpty());
    if (url.isEmpty())
        return;
    // The thumbnail address first, the unstyled original when it fails.
    m_thumbnail->setUrls(originalOssStyleImageUrl(url), url);
    const int side = m_style.shareThumbnail;
    m_thumbnail->setGeometry(thumbnailRect(rect(), m_style));
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, side, side), m_style.shareThumbnailRadius, m_style.shareThumbnailRadius);
    // The mask is in the thumbnail's own coordinates, so it starts at 0, 0 and not at the card's
    // position.
    m_thumbnail->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void ChatSharePreviewCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    // Presses of other buttons are accepted too, so they do not travel on to the parent widget.
    event->accept();
}

void ChatSharePreviewCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Needs a left press that began on this card and a release inside it. The release of any
    // button clears the press, so letting go of the right button while the left is held cancels
    // the tap.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (click)
        Q_EMIT tapped();
}

void ChatSharePreviewCard::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // The keyboard's menu request points at the card's centre, a mouse's at the pointer.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos();
    Q_EMIT contextMenuRequested(at);
}

void ChatSharePreviewCard::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu;
    const bool shiftF10 = event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier);
    if (menuKey || shiftF10) {
        event->accept();
        Q_EMIT contextMenuRequested(mapToGlobal(rect().center()));
        return;
    }
    // Ignored keys go on to the parent widget.
    event->ignore();
}

void ChatSharePreviewCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void ChatSharePreviewCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // The highlight shows while hovered or pressed, so both flags must be dropped for it to
    // disappear.
    m_pressed = false;
    update();
}

void ChatSharePreviewCard::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ChatSharePreviewCard::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ChatSharePreviewCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watch();
}

void ChatSharePreviewCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_preview)
        m_preview->setWatching(false);
}

void ChatSharePreviewCard::watch()
{
    // A share that needs no fetch never starts the watching, and a holder already watching is left
    // as it is.
    if (!m_preview || !ChatSharePreviewCardContent::needsFetch(m_share) || m_preview->isWatching())
        return;
    m_preview->setWatching(true);
    // The holder may already hold that answer (it signals changes only).
    setFetched(m_preview->state());
}

void ChatSharePreviewCard::setFetched(ChatSharePreviewCardContent::Fetched fetched)
{
    m_fetched = std::move(fetched);
    ChatSharePreviewCardContent content = ChatSharePreviewCardContent::resolve(m_share, m_fetched);
    // Equal content stops here, which spares setting the thumbnail's addresses again and a
    // repaint. Otherwise m_content has to be replaced first, because placeThumbnail reads the
    // address from it.
    if (content == m_content)
        return;
    m_content = std::move(content);
    placeThumbnail();
    update();
}
