#pragma once

#include "components/messages/message_row_layout.h"

#include <QPoint>

#include <optional>

class MessageDeliveryIndicator;
class MessageTimelineDelegate;
class MessageTimelineModel;
class QAbstractItemView;

// What lies under the mouse in the timeline and the press and hover it leaves: a click counts only when the
// release lands on the area (and link) the press went down on, and only the hovered link is drawn as hovered.
// Built and owned by MessageTimelineView, which turns a click into the reader's intent.
class MessageTimelinePointer final {
public:
    struct Click {
        int row = -1;
        MessageRowHitKind kind = MessageRowHitKind::None;
        QPoint point;
    };

    MessageTimelinePointer(
        const QAbstractItemView &view, const MessageTimelineModel &model, MessageTimelineDelegate &delegate,
        const MessageDeliveryIndicator &indicator);

    // The row under a point of the viewport and which of its areas the point is in; a failed mark only counts
    // on a message whose send failed.
    [[nodiscard]] MessageRowHitKind hitAt(QPoint viewportPoint, int *row = nullptr) const;
    // The text hit under a viewport point, with its row's layout.
    [[nodiscard]] std::optional<ConversationMessageTextHit> textHitAt(
        QPoint viewportPoint, int *row = nullptr, const MessageRowLayout **layout = nullptr) const;
    // The row's layout at the width it is shown at.
    [[nodiscard]] const MessageRowLayout *layoutAtRow(int row) const;

    // A left press; true when the pressed area is drawn pressed (the viewport wants a repaint).
    bool press(QPoint viewportPoint);
    // The release of a left press (or of any button when left is false): the click it completes, if any.
    [[nodiscard]] std::optional<Click> release(QPoint viewportPoint, bool left);
    // The pointer moved; true when the hovered link changed (the viewport wants a repaint).
    bool move(QPoint viewportPoint, Qt::CursorShape *cursor);
    // Rows went away: a press on a row that is gone completes nothing.
    void forgetRowsFrom(int rowCount);

private:
    [[nodiscard]] int linkAt(QPoint viewportPoint) const;

    const QAbstractItemView &m_view;
    const MessageTimelineModel &m_model;
    MessageTimelineDelegate &m_delegate;
    const MessageDeliveryIndicator &m_indicator;
    int m_pressedRow = -1;
    int m_pressedLink = -1;
    MessageRowHitKind m_pressedKind = MessageRowHitKind::None;
    int m_hoveredRow = -1;
    int m_hoveredLink = -1;
};
