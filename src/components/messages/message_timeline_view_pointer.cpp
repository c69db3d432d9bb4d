/*
 * Turns mouse events on the timeline into signals for the page, plus the picture preview. A
 * viewport point is mapped to a row and then to an area of that row's layout by hitAt(), and
 * textHitAt() narrows it to one link or mention of the text. A press records row, area and link
 * index; the release compares them with what is under the mouse by then and calls activate() when
 * they agree. Hover, context menu and tooltip handlers do the same lookup for their own point. Row
 * and link index use -1 for "nothing".
 */
#include "components/messages/message_timeline_view.h"

#include "components/common/nuvo_image_preview.h"
#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_image_preview.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_images.h"
#include "components/messages/message_timeline_model.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <utility>

// The pointer side of the timeline: what lies under the mouse, clicks, hover, right clicks and tooltips.

namespace {

// Areas that show a hand cursor and a pressed look whatever the state of the message. FailedMark
// is left out because it depends on the delivery state; the press and move handlers test for it
// separately, after hitAt() has filtered it.
bool timelineClickable(MessageRowHitKind kind)
{
    switch (kind) {
    case MessageRowHitKind::Avatar:
    case MessageRowHitKind::ReplyPreview:
    case MessageRowHitKind::Image:
    case MessageRowHitKind::Voice:
    case MessageRowHitKind::File:
    case MessageRowHitKind::GroupReceipt:
    case MessageRowHitKind::Share:
    case MessageRowHitKind::WebPreview:
    case MessageRowHitKind::Link:
    case MessageRowHitKind::Mention:
        return true;
    default:
        return false;
    }
}

} // namespace

// Works in two steps: the list finds the row, then the row's layout is asked with the point made
// relative to the row. With a row starting at (0, 200), the viewport point (60, 230) is tested as
// (60, 30). The row is reported even when the result is None, so a caller can tell a blank part of
// a row from no row at all, which gives -1.
MessageRowHitKind MessageTimelineView::hitAt(QPoint point, int *rowOut) const
{
    const QModelIndex index = indexAt(point);
    if (rowOut)
        *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return MessageRowHitKind::None;
    const QRect rect = visualRect(index);
    const MessageRowLayout *layout = m_delegate->layoutFor(index, rect.width());
    if (!layout)
        return MessageRowHitKind::None;
    MessageRowHitKind kind = layout->hitTest(point - rect.topLeft());
    // The layout knows just where the mark sits; whether the message has failed is the indicator's
    // knowledge. In any other delivery state the spot counts as blank, so it takes no click and no
    // hand cursor.
    if (kind == MessageRowHitKind::FailedMark) {
        const ImMessage *message = messageAtRow(index.row());
        if (!message || m_indicator->mark(*message) != MessageDeliveryIndicator::Mark::Failed)
            kind = MessageRowHitKind::None;
    }
    return kind;
}

// Both out parameters may be null, and they are written once a layout is found, even if the point
// then misses every link and mention. Before that they keep the caller's values, so callers
// initialise them. Callers copy links out of the returned layout before they emit.
std::optional<ConversationMessageTextHit> MessageTimelineView::textHitAt(
    QPoint point, int *rowOut, const MessageRowLayout **layoutOut) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    const QRect rect = visualRect(index);
    const MessageRowLayout *layout = m_delegate->layoutFor(index, rect.width());
    if (!layout)
        return std::nullopt;
    if (rowOut)
        *rowOut = index.row();
    if (layoutOut)
        *layoutOut = layout;
    return layout->textHit(point - rect.topLeft());
}

void MessageTimelineView::activate(int row, MessageRowHitKind kind, QPoint point)
{
    // Looked up by row at the moment of the click; a row that is being revoked reacts to nothing.
    const ImMessage *found = messageAtRow(row);
    const MessageTimelineRow *timelineRow = m_model->rowAt(row);
    if (!found || !timelineRow || timelineRow->isRevoking)
        return;
    // The signals may lead the page to hand in a new input: keep a copy.
    const ImMessage message = *found;
    switch (kind) {
    case MessageRowHitKind::Avatar:
        Q_EMIT senderOpened(message);
        break;
    case MessageRowHitKind::FailedMark:
        Q_EMIT failureRequested(message);
        break;
    case MessageRowHitKind::ReplyPreview: {
        // The jump is requested just when the quoted message is loaded and not known to be
        // recalled; otherwise the click has no effect. The id is trimmed before both lookups.
        const QString quoted = message.replyTo ? message.replyTo->providerMessageId.trimmed() : QString();
        if (message.replyTo && !m_model->derived().knownRecalledIds.contains(quoted)
            && m_model->derived().isLoaded(quoted))
            Q_EMIT replyLocateRequested(*message.replyTo);
        break;
    }
    case MessageRowHitKind::Image:
        openImage(message);
        break;
    case MessageRowHitKind::Voice:
        if (m_model->input().voicePlaybackOffered)
            Q_EMIT voiceToggled(message);
        break;
    case MessageRowHitKind::File:
        // A message that still has a media draft under its id has not been sent, so the reader
        // gets a notice in place of the file.
        if (m_model->input().mediaDrafts.count(message.id) > 0)
            Q_EMIT messageShown(kDraftFileText);
        else
            Q_EMIT fileOpened(message);
        break;
    case MessageRowHitKind::GroupReceipt:
        Q_EMIT readMembersRequested(message);
        break;
    case MessageRowHitKind::Share:
    case MessageRowHitKind::WebPreview: {
        // A card opens its link the way the link in the text would.
        const MessageRowLayout *layout = layoutAtRow(row);
        // The link is copied out before shareOpened goes out, since a slot of that signal may
        // change the rows and with them the layout. A share card emits both signals, shareOpened
        // first; a web card emits linkActivated alone.
        const std::optional<ChatMessageLink> link
            = !layout ? std::nullopt : kind == MessageRowHitKind::Share ? layout->shareLink : layout->webLink;
        if (kind == MessageRowHitKind::Share)
            Q_EMIT shareOpened(message);
        if (link)
            Q_EMIT linkActivated(message, *link);
        break;
    }
    case MessageRowHitKind::Link:
    case MessageRowHitKind::Mention: {
        const MessageRowLayout *layout = nullptr;
        // The area kind says only "a link" or "a mention", so the text is asked again for the
        // index. The index is checked against the list before use.
        const std::optional<ConversationMessageTextHit> hit = textHitAt(point, nullptr, &layout);
        if (!hit || !layout || !layout->text)
            break;
        if (hit->kind == ConversationMessageTextHit::Kind::Link && hit->index < layout->text->links().size()) {
            const ChatMessageLink link = layout->text->links().at(hit->index);
            Q_EMIT linkActivated(message, link);
        } else if (hit->kind == ConversationMessageTextHit::Kind::Mention && hit->index < layout->text->mentions().size()) {
            Q_EMIT mentionActivated(layout->text->mentions().at(hit->index).userId);
        }
        break;
    }
    default:
        break;
    }
}

void MessageTimelineView::openImage(const ImMessage &message)
{
    // Emitted before the drafts are read, so an input handed in by a slot is already the one
    // searched below.
    Q_EMIT imageOpened(message);
    const auto draft = m_model->input().mediaDrafts.find(message.id);
    // The local path comes from the message's draft and stays empty for a message without one.
    const QString localPath = draft == m_model->input().mediaDrafts.end() ? QString() : draft->second.source().path;
    // One preview at a time: the former is closed and deleted later from the event loop. The
    // pointer is a QPointer, so a preview that is already gone reads as null here.
    if (m_preview) {
        m_preview->close();
        m_preview->deleteLater();
    }
    m_preview = MessageImagePreview::open(this, message, localPath, m_imageSaver, m_images->loader());
}

void MessageTimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        int row = -1;
        const MessageRowHitKind kind = hitAt(event->position().toPoint(), &row);
        m_pressedRow = row;
        m_pressedKind = kind;
        // Reset on each left press, so an index from an earlier press cannot match a later
        // release.
        m_pressedLink = -1;
        if (kind == MessageRowHitKind::Link || kind == MessageRowHitKind::Mention) {
            const std::optional<ConversationMessageTextHit> hit = textHitAt(event->position().toPoint(), nullptr, nullptr);
            m_pressedLink = hit ? hit->index : -1;
        }
        if (timelineClickable(kind) || kind == MessageRowHitKind::FailedMark) {
            m_delegate->setPressed(row, kind, m_pressedLink);
            viewport()->update();
        }
    }
    NuvoListView::mousePressEvent(event);
}

void MessageTimelineView::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is taken out and cleared first, so every return below, and any slot run by
    // activate(), finds no press pending. This happens for the release of any button.
    const int pressedRow = std::exchange(m_pressedRow, -1);
    const MessageRowHitKind pressedKind = std::exchange(m_pressedKind, MessageRowHitKind::None);
    const int pressedLink = std::exchange(m_pressedLink, -1);
    m_delegate->setPressed(-1, MessageRowHitKind::None);
    viewport()->update();
    // The base class finishes its own release handling before a signal can make the page change
    // the rows.
    NuvoListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressedRow < 0)
        return;
    int row = -1;
    const QPoint point = event->position().toPoint();
    const MessageRowHitKind kind = hitAt(point, &row);
    if (row != pressedRow || kind != pressedKind)
        return;
    // Two links in one message share row and kind, so the index decides: pressing link 0 and
    // releasing on link 1 activates nothing.
    if (kind == MessageRowHitKind::Link || kind == MessageRowHitKind::Mention) {
        const std::optional<ConversationMessageTextHit> hit = textHitAt(point, nullptr, nullptr);
        if (!hit || hit->index != pressedLink)
            return;
    }
    activate(row, kind, point);
}

void MessageTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    NuvoListView::mouseMoveEvent(event);
    int row = -1;
    const MessageRowHitKind kind = hitAt(event->position().toPoint(), &row);
    int link = -1;
    if (kind == MessageRowHitKind::Link) {
        const std::optional<ConversationMessageTextHit> hit = textHitAt(event->position().toPoint(), nullptr, nullptr);
        link = hit ? hit->index : -1;
    }
    // Off a link the row is dropped too. Moving from row 4 to row 5 over plain text then stays at
    // (-1, -1) and causes no repaint, while going from link 0 to link 1 of row 5 does.
    if (link < 0)
        row = -1;
    // Redraw only when the hovered link changed.
    if (row != m_hoveredRow || link != m_hoveredLink) {
        m_hoveredRow = row;
        m_hoveredLink = link;
        m_delegate->setHoveredLink(row, link);
        viewport()->update();
    }
    viewport()->setCursor(timelineClickable(kind) || kind == MessageRowHitKind::FailedMark ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MessageTimelineView::contextMenuEvent(QContextMenuEvent *event)
{
    // Right click (and the context-menu key over the hovered row) stands for the long press of a phone. A focused
    // link took the context-menu key already.
    if (event->reason() == QContextMenuEvent::Keyboard && focusedLink()) {
        event->accept();
        return;
    }
    const QPoint point = event->reason() == QContextMenuEvent::Mouse ? viewport()->mapFrom(this, event->pos())
                                                                     : visualRect(hoveredIndex()).center();
    // The keyboard has no point of its own, so it takes the hovered row; with none hovered the
    // index is invalid and the event is ignored below.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(point) : hoveredIndex();
    const MessageTimelineRow *row = index.isValid() ? m_model->rowAt(index.row()) : nullptr;
    const ImMessage *message = index.isValid() ? messageAtRow(index.row()) : nullptr;
    if (!row || !message || row->kind != MessageTimelineRowKind::Message || row->isRevoking
        || message->visibility != ImMessageVisibility::Normal || message->kind == ImMessageKind::System) {
        event->ignore();
        return;
    }
    const MessageRowLayout *layout = m_delegate->layoutFor(index, visualRect(index).width());
    // A right click beside the row's content opens no menu. The raw layout test is used here, not
    // hitAt(), so the spot of a delivery mark counts as content even when nothing failed. The
    // keyboard skips this test, as its point is merely the row's centre.
    if (event->reason() == QContextMenuEvent::Mouse && layout && layout->hitTest(point - visualRect(index).topLeft()) == MessageRowHitKind::None) {
        event->ignore();
        return;
    }
    event->accept();
    const ImMessage copy = *message;
    if (event->reason() == QContextMenuEvent::Mouse && layout) {
        // A card's menu is its link's.
        const MessageRowHitKind kind = layout->hitTest(point - visualRect(index).topLeft());
        const std::optional<ChatMessageLink> cardLink = kind == MessageRowHitKind::Share ? layout->shareLink
            : kind == MessageRowHitKind::WebPreview                                       ? layout->webLink
                                                                                          : std::nullopt;
        if (cardLink) {
            Q_EMIT linkContextMenuRequested(copy, *cardLink, event->globalPos());
            return;
        }
    }
    // Links in the text come before the message's own menu; a mention has no menu of its own and
    // falls through to actionsRequested.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const MessageRowLayout *hitLayout = nullptr;
        const std::optional<ConversationMessageTextHit> hit = textHitAt(point, nullptr, &hitLayout);
        if (hit && hit->kind == ConversationMessageTextHit::Kind::Link && hitLayout && hitLayout->text
            && hit->index < hitLayout->text->links().size()) {
            const ChatMessageLink link = hitLayout->text->links().at(hit->index);
            Q_EMIT linkContextMenuRequested(copy, link, event->globalPos());
            return;
        }
    }
    Q_EMIT actionsRequested(copy, event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(point));
}

bool MessageTimelineView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        int row = -1;
        const MessageRowHitKind kind = hitAt(help->pos(), &row);
        QString tip;
        if (kind == MessageRowHitKind::File) {
            tip = kFileTooltip;
        } else if (const ImMessage *message = messageAtRow(row); message && row >= 0) {
            // The delivery label shows for the indicator's rectangle in any state, unlike the
            // click, which needs a failed message.
            const QModelIndex index = m_model->index(row);
            const MessageRowLayout *layout = m_delegate->layoutFor(index, visualRect(index).width());
            if (layout && !layout->indicator.isNull() && layout->indicator.contains(help->pos() - visualRect(index).topLeft()))
                tip = MessageDeliveryIndicator::label(m_indicator->mark(*message));
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled here in every case, so the base class does not add a tooltip of its own.
        return true;
    }
    return NuvoListView::viewportEvent(event);
}

NuvoImagePreview *MessageTimelineView::imagePreview() const
{
    // Null before the first picture is opened and again once that preview has been destroyed.
    return m_preview;
}
