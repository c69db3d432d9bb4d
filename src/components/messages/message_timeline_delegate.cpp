/*
 * Turns model rows into sizes and pixels. sizeHint() and paint() both take their geometry from
 * layoutFor(), which caches it, so a row's height and its picture agree as long as the width is
 * the same. paint() moves the origin to the row, draws label rows itself and hands message rows to
 * paintNormal(), which calls the avatar, content and indicator painters in turn. Pressed, hovered
 * and focused state and the spinner phase are read while painting, and their setters only store
 * values, so the caller has to ask for the repaint.
 */
#include "components/messages/message_timeline_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/chat_preview_style.h"
#include "components/messages/chat_share_preview_card.h"
#include "components/messages/conversation_web_preview.h"
#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_timeline_images.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace {

// Entries are inserted at QCache's default cost of 1, so this counts rows. It bounds both the
// layouts and the record of last layouts, and the least recently used go first.
constexpr int kDelegateLayoutCacheRows = 400;
// Bar heights in pixels for the voice wave. The pattern is fixed and does not depend on the
// recording.
constexpr std::array<int, 9> kDelegateWaveHeights { 6, 10, 8, 12, 7, 9, 11, 6, 8 };
// Twelve steps make a full turn, 30 degrees apart, so phase 12 looks the same as phase 0.
constexpr int kDelegateSpinnerSteps = 12;

// Walks the outline clockwise from the end of the top left corner, joining each edge to a quarter
// arc. The list must hold four radii, because at() does not accept an index past the end.
QPainterPath delegateRoundedPath(const QRectF &rect, const QList<int> &radii)
{
    // radii: top left, top right, bottom right, bottom left
    QPainterPath path;
    const qreal tl = radii.at(0), tr = radii.at(1), br = radii.at(2), bl = radii.at(3);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // arcTo() takes the square around the whole circle, 0 degrees at three o'clock and positive
    // angles counterclockwise, so each corner sweeps -90. With right 200, top 0 and radius 16 the
    // square spans 168 to 200, and the arc runs from (184, 0) to (200, 16).
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void delegateSpinner(QPainter &painter, const QRectF &rect, const QColor &color, int phase)
{
    painter.save();
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree, and negative angles turn clockwise. Phase 3
    // gives -3 * 30 * 16 = -1440, a quarter turn clockwise.
    const int start = -(phase % kDelegateSpinnerSteps) * (360 / kDelegateSpinnerSteps) * 16;
    // The inset keeps the 1.6 px stroke inside the box. The arc covers 270 degrees, and the open
    // quarter makes the turning visible.
    painter.drawArc(rect.adjusted(1, 1, -1, -1), start, 270 * 16);
    painter.restore();
}

// Leaves its own pen, brush and font on the painter, so callers must set theirs again before they
// draw on.
void delegateBadge(QPainter &painter, const MessageRoleBadgeBox &badge, const MessageTimelineStyle &s)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.fill);
    painter.drawRoundedRect(badge.rect, s.badgeRadius, s.badgeRadius);
    painter.setFont(s.badge.font);
    painter.setPen(badge.color);
    painter.drawText(badge.rect, Qt::AlignCenter, badge.text);
}

// While playing it shows two pause bars, otherwise the triangle.
void delegatePlayIcon(QPainter &painter, const QRectF &box, bool playing, const QColor &color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The left inset is larger than the right one, which moves the shape slightly to the right. A
    // 20 px box leaves 4.4 px on the left and 3.6 px on the right: 12 px of width, with pause bars
    // of 3.6 px.
    const QRectF r = box.adjusted(box.width() * 0.22, box.height() * 0.18, -box.width() * 0.18, -box.height() * 0.18);
    if (playing) {
        const qreal bar = r.width() * 0.3;
        painter.drawRoundedRect(QRectF(r.left(), r.top(), bar, r.height()), 1, 1);
        painter.drawRoundedRect(QRectF(r.right() - bar, r.top(), bar, r.height()), 1, 1);
    } else {
        QPainterPath triangle;
        triangle.moveTo(r.topLeft());
        triangle.lineTo(r.right(), r.center().y());
        triangle.lineTo(r.bottomLeft());
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
    painter.restore();
}

void delegateDocumentIcon(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    QPen pen(color, 1.8);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = box.adjusted(box.width() * 0.2, box.height() * 0.1, -box.width() * 0.2, -box.height() * 0.1);
    // The outline cuts the top right corner diagonally by this length, and the two lines after it
    // complete the folded flap.
    const qreal fold = r.width() * 0.35;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    painter.drawPath(page);
    painter.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    painter.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    for (int i = 1; i <= 3; ++i) {
        // The three text lines sit at 0.48, 0.66 and 0.84 of the page height. In a 20 px box the
        // page is 12 x 16 and the fold 4.2 px deep, so the first line, at 7.68, stays below it.
        const qreal y = r.top() + r.height() * (0.3 + 0.18 * i);
        painter.drawLine(QPointF(r.left() + r.width() * 0.2, y), QPointF(r.right() - r.width() * 0.2, y));
    }
    painter.restore();
}

void delegateClockIcon(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = box.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.drawEllipse(r);
    // The upright hand is a quarter of the face high, the level one 0.22 of its width, so they
    // differ slightly in length.
    painter.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.25));
    painter.drawLine(r.center(), QPointF(r.right() - r.width() * 0.28, r.center().y()));
    painter.restore();
}

void delegateErrorIcon(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF r = box.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.drawEllipse(r);
    painter.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.25), QPointF(r.center().x(), r.center().y() + 1));
    // With the round cap set above, a single point comes out as a round dot as wide as the pen,
    // the foot of the exclamation mark.
    painter.drawPoint(QPointF(r.center().x(), r.bottom() - r.height() * 0.24));
    painter.restore();
}

// Scales the image until it fills the box on both axes, then centres it. A 400 x 200 image in a 36
// x 36 box becomes 72 x 36, so about 18 px stick out on either side. It does not clip: callers
// must set a clip path first.
void delegateCover(QPainter &painter, const QRect &box, const QImage &image)
{
    const QSize scaled = image.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(box.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    painter.drawImage(target, image);
}

// The share card's look, as the conversation's share preview draws it in a bubble.
const ChatPreviewStyle &delegateSharePreviewStyle(bool mine)
{
    // Both styles are built at the first call and kept, so the returned reference stays valid and
    // repaints do not build them again.
    static const ChatPreviewStyle kDelegateMineSharePreview = ChatPreviewStyle::forBubble(true);
    static const ChatPreviewStyle kDelegateOtherSharePreview = ChatPreviewStyle::forBubble(false);
    return mine ? kDelegateMineSharePreview : kDelegateOtherSharePreview;
}

} // namespace

MessageTimelineDelegate::MessageTimelineDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_cache(kDelegateLayoutCacheRows)
    , m_lastLayouts(kDelegateLayoutCacheRows)
{
}

// Held through a QPointer, so it is not owned here and may go away first. Without it, avatars and
// remote pictures fall back to their placeholders.
void MessageTimelineDelegate::setImages(MessageTimelineImages *images)
{
    m_images = images;
}

// Not owned either. Without an indicator, paintIndicator() draws no mark.
void MessageTimelineDelegate::setIndicator(MessageDeliveryIndicator *indicator)
{
    m_indicator = indicator;
}

// Row -1 matches no painted row, so it clears the pressed look. The link index is read only when
// the kind is Link.
void MessageTimelineDelegate::setPressed(int row, MessageRowHitKind kind, int link)
{
    m_pressedRow = row;
    m_pressedKind = kind;
    m_pressedLink = link;
}

void MessageTimelineDelegate::setFocusedLink(int row, int link)
{
    m_focusedRow = row;
    m_focusedLink = link;
}

void MessageTimelineDelegate::setHoveredLink(int row, int link)
{
    m_hoveredRow = row;
    m_hoveredLink = link;
}

// Finds the row's layout or computes it. The cache owns the result, and a later call may evict it,
// so callers should use the pointer at once and not keep it. An index from another kind of model,
// such as a proxy, gives null.
const MessageRowLayout *MessageTimelineDelegate::layoutFor(const QModelIndex &index, int width) const
{
    const auto *model = qobject_cast<const MessageTimelineModel *>(index.model());
    if (!model)
        return nullptr;
    // The key holds no row number, so it relies on the model giving different rows different
    // revisions. A resize or a new revision misses the cache and leads to a new layout.
    const LayoutKey key { index.data(MessageTimelineModel::RevisionRole).toULongLong(), width };
    if (MessageRowLayout *cached = m_cache.object(key))
        return cached;
    // The row's previous layout (another revision or width) gives its text up and goes: no two layouts in the
    // cache share a text, which each new layout may lay out again. Only message rows have texts (a divider
    // carries its message's identity), and two rows of one identity keep their own.
    const MessageTimelineRow *row = model->rowAt(index.row());
    const QString identity = row && row->kind == MessageTimelineRowKind::Message ? row->identity : QString();
    std::shared_ptr<ConversationMessageText> reuse;
    // The row must match as well as the identity. If a message moved from row 4 to row 5, nothing
    // is taken over: its text is built afresh and the old layout stays until the cache drops it.
    if (const LastLayout *last = identity.isEmpty() ? nullptr : m_lastLayouts.object(identity);
        last && last->row == index.row()) {
        // The previous layout may already have been evicted, in which case reuse stays null.
        // Otherwise its text must be moved out before remove() deletes the layout that holds it.
        if (MessageRowLayout *previous = m_cache.object(last->key))
            reuse = std::move(previous->text);
        m_cache.remove(last->key);
    }
    auto *layout = new MessageRowLayout(
        MessageRowLayout::compute(*model, index.row(), width, MessageTimelineStyle::standard(), std::move(reuse)));
    // insert() takes ownership of the layout and may delete older ones to make room.
    m_cache.insert(key, layout);
    if (!identity.isEmpty())
        m_lastLayouts.insert(identity, new LastLayout { key, index.row() });
    // One entry costs 1 and the limit is 400, so the layout just inserted is still there to be
    // found.
    return m_cache.object(key);
}

// Takes the width from option.rect, as paint() does. If the two were given different widths, a row
// could be painted with more lines than its height allows. A missing layout takes no space.
QSize MessageTimelineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MessageRowLayout *layout = layoutFor(index, option.rect.width());
    return { option.rect.width(), layout ? layout->height : 0 };
}

void MessageTimelineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MessageRowLayout *layout = layoutFor(index, option.rect.width());
    if (!layout)
        return;
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    // The painters below change pen, brush and font without putting them back. This pair returns
    // the painter to the view as it came, with the shift of the origin undone.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Rectangles in a layout are relative to the row's top left corner, so a cached layout stays
    // usable when the row scrolls.
    painter->translate(option.rect.topLeft());
    // Any form but Normal is just a label in a faint box, with no message content to draw.
    if (layout->form != MessageRowLayout::Form::Normal) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.faintBox);
        painter->drawRoundedRect(layout->labelBox, s.dividerRadius, s.dividerRadius);
        painter->setFont(s.smallLabel.font);
        painter->setPen(layout->warning ? s.warning : s.muted);
        NuvoWrappedText::paint(painter, layout->labelTextRect, layout->labelText, Qt::AlignCenter);
    } else {
        paintNormal(*painter, *layout, index);
    }
    painter->restore();
}

// Paints from back to front: paintContent() fills the bubble, so the message text has to come
// after it. If the model has no message for the row, nothing is drawn.
void MessageTimelineDelegate::paintNormal(QPainter &painter, const MessageRowLayout &layout, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const MessageTimelineModel *>(index.model());
    const ImMessage *message = model ? model->messageAt(index.row()) : nullptr;
    if (!message)
        return;
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    const bool pressedRow = index.row() == m_pressedRow;
    if (!layout.avatar.isNull())
        paintAvatar(painter, layout, pressedRow && m_pressedKind == MessageRowHitKind::Avatar);
    if (!layout.senderRect.isNull() && !layout.senderName.isEmpty()) {
        painter.setFont(s.smallLabel.font);
        painter.setPen(layout.senderColor);
        painter.drawText(layout.senderRect, Qt::AlignLeft | Qt::AlignVCenter, layout.senderName);
    }
    if (layout.senderBadge)
        delegateBadge(painter, *layout.senderBadge, s);
    // Decides whether the whole bubble is darkened. An avatar shows the press on itself and a link
    // through the text's paint state, so neither may darken the bubble; presses on a receipt or a
    // mention leave it alone too.
    const bool contentPressed = pressedRow && m_pressedKind != MessageRowHitKind::Avatar
        && m_pressedKind != MessageRowHitKind::None && m_pressedKind != MessageRowHitKind::GroupReceipt
        && m_pressedKind != MessageRowHitKind::Link && m_pressedKind != MessageRowHitKind::Mention;
    paintContent(painter, layout, *message, contentPressed);
    if (layout.content == MessageRowLayout::Content::Text && layout.text) {
        ConversationMessageTextPaintState state;
        // The link index belongs to one row. Other rows get -1, or the link with the same index
        // would light up in them as well.
        state.hoveredLink = index.row() == m_hoveredRow ? m_hoveredLink : -1;
        state.pressedLink = pressedRow && m_pressedKind == MessageRowHitKind::Link ? m_pressedLink : -1;
        state.focusedLink = index.row() == m_focusedRow ? m_focusedLink : -1;
        layout.text->paint(&painter, layout.textOrigin, state);
    }
    if (!layout.indicator.isNull())
        paintIndicator(painter, layout, *message);
    if (!layout.receiptText.isEmpty()) {
        painter.setFont(s.smallLabel.font);
        painter.setPen(layout.receiptColor);
        painter.drawText(layout.receipt, Qt::AlignRight | Qt::AlignVCenter, layout.receiptText);
    }
    // A negative value means there is no progress to show.
    if (layout.progressValue >= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.progressTrack);
        painter.drawRoundedRect(layout.progress, 1.5, 1.5);
        painter.setBrush(s.progressBar);
        QRect done = layout.progress;
        // Cuts to whole pixels: a track of 101 px at 0.5 is filled for 50 px.
        done.setWidth(int(layout.progress.width() * layout.progressValue));
        painter.drawRoundedRect(done, 1.5, 1.5);
    }
    if (!layout.draftLabel.isEmpty()) {
        painter.setFont(s.smallLabel.font);
        painter.setPen(s.muted);
        painter.drawText(layout.draftLabelRect, Qt::AlignRight | Qt::AlignVCenter, layout.draftLabel);
    }
}

void MessageTimelineDelegate::paintAvatar(QPainter &painter, const MessageRowLayout &layout, bool pressed) const
{
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    QPainterPath circle;
    circle.addEllipse(QRectF(layout.avatar));
    // remote() may start a load and return a null image for now, in which case the person icon is
    // drawn until a later repaint finds the picture.
    const QImage image = m_images && !layout.avatarUrl.isEmpty()
        ? m_images->remote(layout.avatarUrl, QSize(s.avatarDecodeSize, s.avatarDecodeSize))
        : QImage();
    painter.save();
    // The clip makes the square picture round and hides what delegateCover() draws beyond the box.
    painter.setClipPath(circle);
    if (!image.isNull()) {
        delegateCover(painter, layout.avatar, image);
    } else {
        painter.fillRect(layout.avatar, s.avatarFill);
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(layout.avatar).adjusted(9, 9, -9, -9), s.avatarIcon);
    }
    // Drawn before the clip is lifted, so the overlay stays round too.
    if (pressed)
        painter.fillRect(layout.avatar, s.pressOverlay);
    painter.restore();
}

// Asks for the mark at paint time instead of reading it from the cached layout, so a changed mark
// needs only a repaint. The layout just supplies the place, in which the icon is centred.
void MessageTimelineDelegate::paintIndicator(QPainter &painter, const MessageRowLayout &layout, const ImMessage &message) const
{
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    const MessageDeliveryIndicator::Mark mark = m_indicator ? m_indicator->mark(message) : MessageDeliveryIndicator::Mark::None;
    const QRectF icon(QPointF(layout.indicator.center()) - QPointF(s.indicatorIconSize / 2.0, s.indicatorIconSize / 2.0),
        QSizeF(s.indicatorIconSize, s.indicatorIconSize));
    switch (mark) {
    case MessageDeliveryIndicator::Mark::Sending:
        delegateSpinner(painter, icon, s.muted, m_spinnerPhase);
        break;
    case MessageDeliveryIndicator::Mark::Failed:
        delegateErrorIcon(painter, icon, s.warning);
        break;
    case MessageDeliveryIndicator::Mark::Unknown:
        delegateClockIcon(painter, icon, s.muted);
        break;
    case MessageDeliveryIndicator::Mark::None:
        break;
    }
}

// Fills the bubble's shape, then draws the parts the layout has on top of it, and the press
// overlay last. Plain message text is left to paintNormal().
void MessageTimelineDelegate::paintContent(
    QPainter &painter, const MessageRowLayout &layout, const ImMessage &message, bool pressed) const
{
    const MessageTimelineStyle &s = MessageTimelineStyle::standard();
    // Half a pixel inwards puts the 1 px border on pixel centres. A bubble from x = 10 to 110 is
    // outlined at 10.5 and 109.5, so its left stroke covers exactly 10 to 11 instead of blurring
    // over two columns.
    const QRectF bubble = QRectF(layout.bubble).adjusted(0.5, 0.5, -0.5, -0.5);
    // A message being revoked shows only this box, so it returns before the reply, cards and press
    // overlay.
    if (layout.content == MessageRowLayout::Content::Revoking) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.faintBox);
        painter.drawRoundedRect(bubble, s.revokingRadius, s.revokingRadius);
        delegateSpinner(painter, layout.revokingSpinner, s.muted, m_spinnerPhase);
        painter.setFont(s.revoking.font);
        painter.setPen(s.muted);
        painter.drawText(layout.revokingTextRect, Qt::AlignLeft | Qt::AlignVCenter, layout.labelText);
        return;
    }
    const bool isImage = layout.content == MessageRowLayout::Content::Image;
    const QPainterPath shape = isImage
        ? delegateRoundedPath(bubble, { s.imageRadius, s.imageRadius, s.imageRadius, s.imageRadius })
        : delegateRoundedPath(bubble, MessageRowLayout::bubbleCorners(layout.mine, s.bubbleRadius, s.bubbleTightRadius));
    // An invalid colour in the layout stands for no border.
    painter.setPen(layout.bubbleBorder.isValid() ? QPen(layout.bubbleBorder, 1) : Qt::NoPen);
    painter.setBrush(layout.bubbleFill);
    painter.drawPath(shape);

    if (isImage) {
        QImage picture;
        bool broken = false;
        // A blank path or address shows the placeholder; a file or address that failed, the broken mark.
        if (!layout.localImagePath.trimmed().isEmpty()) {
            // Local files are decoded within this call, so a null picture already means failure
            // and there is nothing to wait for.
            picture = m_images ? m_images->local(layout.localImagePath, s.localImageDecodeWidth) : QImage();
            broken = picture.isNull();
        } else if (m_images && !layout.hasLocalSource) {
            // A null remote picture may still be loading, which is why failed() is asked
            // separately. Both calls need the same size, because it is part of the key under which
            // the failure is stored.
            const QSize decode(s.localImageDecodeWidth, s.localImageDecodeWidth);
            picture = m_images->remote(layout.imageUrl, decode);
            broken = m_images->failed(layout.imageUrl, decode);
        }
        painter.save();
        // The picture is cut to the bubble's own outline, so its corners match the shape filled
        // above.
        painter.setClipPath(shape);
        if (!picture.isNull())
            delegateCover(painter, layout.image, picture);
        else
            NuvoIcons::paint(painter, broken ? NuvoIconShape::Warning : NuvoIconShape::Landscape,
                QRectF(layout.image.center() - QPoint(12, 12), QSizeF(24, 24)), s.muted);
        painter.restore();
    } else if (!layout.reply.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(layout.replyFill);
        painter.drawRoundedRect(layout.reply, s.replyRadius, s.replyRadius);
        painter.setBrush(layout.replyBar);
        // The bar stops 4 px short of the box at top and bottom: a reply 44 px high gets a bar of
        // 36 px.
        painter.drawRect(QRect(layout.reply.left(), layout.reply.top() + 4, s.replyBar, layout.reply.height() - 8));
        const QColor ink = layout.mine ? s.mineText : s.otherText;
        // With no quoted text the title stands alone, in the small label font and without a badge.
        if (layout.replyText.isEmpty()) {
            painter.setFont(s.smallLabel.font);
            painter.setPen(layout.mine ? s.mineText : s.muted);
            painter.drawText(layout.replyTitleRect, Qt::AlignLeft | Qt::AlignVCenter, layout.replyTitle);
        } else {
            painter.setFont(s.replyName.font);
            painter.setPen(ink);
            painter.drawText(layout.replyTitleRect, Qt::AlignLeft | Qt::AlignVCenter, layout.replyTitle);
            if (layout.replyBadge)
                delegateBadge(painter, *layout.replyBadge, s);
            painter.setFont(s.smallLabel.font);
            painter.setPen(layout.mine ? s.mineText : s.muted);
            painter.drawText(layout.replyTextRect, Qt::AlignLeft | Qt::AlignVCenter, layout.replyText);
        }
    }
    if (!layout.share.isNull()) {
        const ChatPreviewStyle &preview = delegateSharePreviewStyle(layout.mine);
        ChatSharePreviewCard::paintCard(painter, layout.share, layout.shareContent, preview, false);
        // The card is painted first and the thumbnail laid over it once loaded, so a slow or
        // failed picture does not hold the card back.
        if (!layout.shareContent.thumbnailUrl.isEmpty() && m_images) {
            const int side = preview.shareThumbnail;
            // Asks for twice the drawn side, 80 x 80 for a side of 40, which leaves detail for
            // high-density screens.
            const QImage thumbnail = m_images->remote(layout.shareContent.thumbnailUrl, QSize(side, side) * 2);
            if (!thumbnail.isNull()) {
                const QRect box = ChatSharePreviewCard::thumbnailRect(layout.share, preview);
                QPainterPath rounded;
                rounded.addRoundedRect(QRectF(box), preview.shareThumbnailRadius, preview.shareThumbnailRadius);
                painter.save();
                painter.setClipPath(rounded);
                // The same covering fit as delegateCover(), but with fractional sizes, so the
                // scaled picture is not rounded to whole pixels.
                const QSizeF cover = QSizeF(thumbnail.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatioByExpanding);
                painter.drawImage(QRectF(QPointF(box.center()) - QPointF(cover.width() / 2, cover.height() / 2), cover),
                    thumbnail);
                painter.restore();
            }
        }
    }
    // The preview and the link are both dereferenced below, so a rectangle alone is not enough.
    if (!layout.web.isNull() && layout.webPreview && layout.webLink) {
        // Built per call, unlike the share style, because the accent comes from the layout and can
        // differ between rows.
        const ChatPreviewStyle preview = ChatPreviewStyle::forBubble(layout.mine, layout.webAccent);
        ConversationWebPreview::paintCard(painter, layout.web, *layout.webPreview, layout.webLink->uri.host(), preview);
    }
    if (layout.content == MessageRowLayout::Content::Voice) {
        const QColor ink = layout.mine ? s.mineText : s.muted;
        delegatePlayIcon(painter, layout.voiceIcon, layout.voicePlaying, ink);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layout.mine ? s.waveMine : s.muted);
        qreal x = layout.wave.left();
        for (const int height : kDelegateWaveHeights) {
            // Space is added before and after each bar, so neighbours are two spaces apart. With
            // bars of 2 px and a space of 1 px they start 1, 5 and 9 px from the left edge.
            x += s.waveBarSpace;
            painter.drawRoundedRect(QRectF(x, layout.wave.center().y() - height / 2.0, s.waveBarWidth, height), 1, 1);
            x += s.waveBarWidth + s.waveBarSpace;
        }
        painter.setFont(s.smallLabel.font);
        painter.setPen(ink);
        painter.drawText(layout.voiceTime, Qt::AlignLeft | Qt::AlignVCenter, layout.voiceTimeText);
    }
    if (layout.content == MessageRowLayout::Content::File) {
        delegateDocumentIcon(painter, layout.fileIcon, layout.mine ? s.mineText : s.memberAccent);
        painter.setFont(s.fileName.font);
        painter.setPen(layout.mine ? s.mineText : s.otherText);
        painter.drawText(layout.fileNameRect, Qt::AlignLeft | Qt::AlignVCenter, layout.fileName);
        painter.setFont(s.smallLabel.font);
        painter.setPen(layout.mine ? s.mineText : s.muted);
        painter.drawText(layout.fileSizeRect, Qt::AlignLeft | Qt::AlignVCenter, layout.fileSize);
    }
    // Covers what was drawn above, such as a picture or a file name. Message text is painted later
    // and so lies over the overlay.
    if (pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.pressOverlay);
        painter.drawPath(shape);
    }
    Q_UNUSED(message);
}
