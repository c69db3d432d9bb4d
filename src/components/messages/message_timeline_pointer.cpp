/*
 * Turns viewport points into row areas and links, and keeps the press and hover state between
 * mouse events. Each lookup goes from the view's index at the point to the delegate's layout for
 * that row, which is then tested in the row's own coordinates. A press records row, area and link;
 * the release looks the point up again and yields a click only if all three agree. The delegate is
 * told of the pressed area and hovered link, while repainting is left to the caller through the
 * returned bools.
 */
#include "components/messages/message_timeline_pointer.h"

#include "components/messages/message_delivery_indicator.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_model.h"

#include <QAbstractItemView>

#include <utility>

namespace {

// Decides both which areas are drawn pressed and where the cursor becomes a hand, so an area added
// here gets both.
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
    case MessageRowHitKind::FailedMark:
        return true;
    default:
        return false;
    }
}

} // namespace

MessageTimelinePointer::MessageTimelinePointer(
    const QAbstractItemView &view, const MessageTimelineModel &model, MessageTimelineDelegate &delegate,
    const MessageDeliveryIndicator &indicator)
    : m_view(view)
    , m_model(model)
    , m_delegate(delegate)
    , m_indicator(indicator)
{
}

const MessageRowLayout *MessageTimelinePointer::layoutAtRow(int row) const
{
    const QModelIndex index = m_model.index(row);
    if (!index.isValid())
        return nullptr;
    const QRect rect = m_view.visualRect(index);
    // An invalid rect has no usable width, so the viewport's width stands in for it.
    return m_delegate.layoutFor(index, rect.isValid() ? rect.width() : m_view.viewport()->width());
}

MessageRowHitKind MessageTimelinePointer::hitAt(QPoint point, int *rowOut) const
{
    const QModelIndex index = m_view.indexAt(point);
    if (rowOut)
        *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return MessageRowHitKind::None;
    const QRect rect = m_view.visualRect(index);
    const MessageRowLayout *layout = m_delegate.layoutFor(index, rect.width());
    if (!layout)
        return MessageRowHitKind::None;
    // The layout works from the row's top left corner: with the row's top at 100, a point at y 130
    // is tested at y 30.
    MessageRowHitKind kind = layout->hitTest(point - rect.topLeft());
    if (kind == MessageRowHitKind::FailedMark) {
        const ImMessage *message = m_model.messageAt(index.row());
        if (!message || m_indicator.mark(*message) != MessageDeliveryIndicator::Mark::Failed)
            kind = MessageRowHitKind::None;
    }
    return kind;
}

// The out parameters are written only once a layout is found, unlike hitAt(), which sets the row
// to -1 on a miss.
std::optional<ConversationMessageTextHit> MessageTimelinePointer::textHitAt(
    QPoint point, int *rowOut, const MessageRowLayout **layoutOut) const
{
    const QModelIndex index = m_view.indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    const QRect rect = m_view.visualRect(index);
    const MessageRowLayout *layout = m_delegate.layoutFor(index, rect.width());
    if (!layout)
        return std::nullopt;
    if (rowOut)
        *rowOut = index.row();
    if (layoutOut)
        *layoutOut = layout;
    return layout->textHit(point - rect.topLeft());
}

int MessageTimelinePointer::linkAt(QPoint point) const
{
    const std::optional<ConversationMessageTextHit> hit = textHitAt(point);
    return hit ? hit->index : -1;
}

bool MessageTimelinePointer::press(QPoint point)
{
    int row = -1;
    const MessageRowHitKind kind = hitAt(point, &row);
    // Recorded even when the area is not clickable, so release() can still report a click there
    // although nothing was drawn pressed.
    m_pressedRow = row;
    m_pressedKind = kind;
    m_pressedLink = kind == MessageRowHitKind::Link || kind == MessageRowHitKind::Mention ? linkAt(point) : -1;
    if (!timelineClickable(kind))
        return false;
    m_delegate.setPressed(row, kind, m_pressedLink);
    return true;
}

std::optional<MessageTimelinePointer::Click> MessageTimelinePointer::release(QPoint point, bool left)
{
    // The press is taken and cleared before any test, so every release ends it, whichever button
    // or place it comes from.
    const int pressedRow = std::exchange(m_pressedRow, -1);
    const MessageRowHitKind pressedKind = std::exchange(m_pressedKind, MessageRowHitKind::None);
    const int pressedLink = std::exchange(m_pressedLink, -1);
    m_delegate.setPressed(-1, MessageRowHitKind::None);
    if (!left || pressedRow < 0)
        return std::nullopt;
    int row = -1;
    const MessageRowHitKind kind = hitAt(point, &row);
    if (row != pressedRow || kind != pressedKind)
        return std::nullopt;
    // Two links can share one row and area kind, so the link index must match too.
    if ((kind == MessageRowHitKind::Link || kind == MessageRowHitKind::Mention) && linkAt(point) != pressedLink)
        return std::nullopt;
    return Click{row, kind, point};
}

bool MessageTimelinePointer::move(QPoint point, Qt::CursorShape *cursor)
{
    int row = -1;
    const MessageRowHitKind kind = hitAt(point, &row);
    const int link = kind == MessageRowHitKind::Link ? linkAt(point) : -1;
    // Without a link the row is dropped as well, so moving across plain rows compares as -1 and -1
    // and asks for no repaint.
    if (link < 0)
        row = -1;
    if (cursor)
        *cursor = timelineClickable(kind) ? Qt::PointingHandCursor : Qt::ArrowCursor;
    // Redraw only when the hovered link changed.
    if (row == m_hoveredRow && link == m_hoveredLink)
        return false;
    m_hoveredRow = row;
    m_hoveredLink = link;
    m_delegate.setHoveredLink(row, link);
    return true;
}

void MessageTimelinePointer::forgetRowsFrom(int rowCount)
{
    // With 5 rows left, a press on row 5 is forgotten and one on row 4 stays; clearing the row is
    // enough, as release() gives up on a negative one.
    if (m_pressedRow >= rowCount)
        m_pressedRow = -1;
}
